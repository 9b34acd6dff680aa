// hrtem: loading, applying and releasing TEM morph data of a scene.
// The file is outside input: counts are checked against the file size before anything is
// allocated, and every frame that the update reads from is checked at load, so tem_update
// never leaves the stored sets or the object's vertices.
// Needs scn_core, scn_bytes, archive/binfile, the log, the allocator and scene_companion_name
// (hrtam).
#include "scene/hrtem.h"

#include <cstring>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "base/log.h"
#include "scene/hrtam.h"
#include "scene/scn_bytes.h"

// Defines

#define TEM_MAGIC 0x324D4554u  // "TEM2"
#define TEM_HEADER_SIZE 16
#define TEM_OBJECT_HEADER_SIZE 24
#define TEM_FRAME_HEADER_SIZE 16
#define TEM_VERTEX_SIZE 12
#define TEM_NAME_SIZE 16
#define TEM_CACHE_SIZE 65536

// Functions: release

static void free_tem_scene(TEM_scene* tem) {
    if (tem == nullptr) return;
    for (int i = 0; i < tem->count && tem->objects != nullptr; i++) {
        DIAG_FREE(tem->objects[i].vertices);
        DIAG_FREE(tem->objects[i].frames);
    }
    DIAG_FREE(tem->objects);
    DIAG_FREE(tem);
}

void tem_release(c_scene* scene) {
    if (scene == nullptr) return;
    free_tem_scene(scene->tem);
    scene->tem = nullptr;
}

// Functions: reading

// Frame count of the header's range, or 0 when the range is empty or reversed.
static int64_t frame_count(const TEM_scene* tem) {
    int64_t n = static_cast<int64_t>(tem->last_frame) - tem->first_frame + 1;
    return n > 0 ? n : 0;
}

static int64_t bytes_left(binfile* file) {
    return static_cast<int64_t>(file->Size()) - file->Tell();
}

// The object named by a 16-byte name field, or none after logging why.
static c_object* find_object(const uint8_t* field) {
    char name[TEM_NAME_SIZE + 1];
    memcpy(name, field, TEM_NAME_SIZE);
    name[TEM_NAME_SIZE] = '\0';
    w_NODE* node = nullptr;
    scn_find_name(name, &node);
    if (node == nullptr) {
        LogMessage("\n\n Error: TEM: object '%s' not found in scene tree!", name);
        return nullptr;
    }
    if (node->type != SCN_OBJECT) {
        LogMessage(
            "\n\n Error: TEM: morphed object name in TEM is '%s', but it's NO object at all in "
            "scene tree!",
            name);
        return nullptr;
    }
    return static_cast<c_object*>(node->record);
}

// True when frame `key` of `o` exists and stores a set of positions.
static bool is_key_frame(const TEM_object* o, int64_t frames, int32_t key) {
    if (key < 0 || key >= frames) return false;
    const TEM_objectframe* f = &o->frames[key];
    return f->has_data != 0 && f->interpolated == 0;
}

// Every interpolated frame with data must blend two distinct stored key frames.
static bool interpolations_valid(const TEM_object* o, int64_t frames) {
    for (int64_t i = 0; i < frames; i++) {
        const TEM_objectframe* f = &o->frames[i];
        if (f->has_data == 0 || f->interpolated == 0) continue;
        if (f->prev_key == f->next_key || !is_key_frame(o, frames, f->prev_key) ||
            !is_key_frame(o, frames, f->next_key))
            return false;
    }
    return true;
}

// One frame header, and its positions when it stores a set; false on a short read or when
// the announced number of sets is exhausted.
static bool read_frame(binfile* file, TEM_object* o, int32_t* sets_used, TEM_objectframe* f) {
    uint8_t header[TEM_FRAME_HEADER_SIZE];
    if (!file->ReadAll(header, sizeof header)) return false;
    *f = {get_s32(header),     get_s16(header + 4),  get_s16(header + 6),
          get_s32(header + 8), get_s32(header + 12), nullptr};
    if (f->has_data == 0 || f->interpolated != 0) return true;
    if (*sets_used >= o->numsets) return false;
    // An entry of no vertices has no store; its sets stay empty.
    if (o->vertices != nullptr)
        f->verts = o->vertices + static_cast<int64_t>(*sets_used) * o->numverts;
    (*sets_used)++;
    for (int32_t j = 0; j < o->numverts; j++) {
        uint8_t v[TEM_VERTEX_SIZE];
        if (!file->ReadAll(v, sizeof v)) return false;
        f->verts[j] = {get_f32(v), get_f32(v + 4), get_f32(v + 8)};
    }
    return true;
}

// Object header, frames and positions of one entry.
static bool read_object(binfile* file, int64_t frames, TEM_object* o) {
    uint8_t header[TEM_OBJECT_HEADER_SIZE];
    if (!file->ReadAll(header, sizeof header)) return false;
    c_object* object = find_object(header);
    if (object == nullptr) return false;
    o->object = object;
    o->numverts = get_s32(header + 16);
    o->numsets = get_s32(header + 20);
    if (o->numverts < 0 || o->numsets < 0 || o->numverts > object->numverts) return false;
    int64_t set_bytes = static_cast<int64_t>(o->numverts) * TEM_VERTEX_SIZE;
    int64_t left = bytes_left(file);
    if (frames * TEM_FRAME_HEADER_SIZE > left) return false;
    if (o->numsets > 0 && set_bytes > 0 && o->numsets > left / set_bytes) return false;
    o->frames = static_cast<TEM_objectframe*>(
        DIAG_CALLOC(static_cast<size_t>(frames), sizeof(TEM_objectframe), "tem_objectframes"));
    size_t store = static_cast<size_t>(o->numverts) * static_cast<size_t>(o->numsets);
    if (store > 0)
        o->vertices = static_cast<c_vector*>(DIAG_CALLOC(store, sizeof(c_vector), "tem_vert"));
    int32_t sets_used = 0;
    for (int64_t i = 0; i < frames; i++)
        if (!read_frame(file, o, &sets_used, &o->frames[i])) return false;
    return interpolations_valid(o, frames);
}

// True when the header's counts can be held by the rest of the file.
static bool header_fits(binfile* file, const TEM_scene* h) {
    if (h->count < 0) return false;
    if (h->count == 0) return true;
    int64_t frames = frame_count(h);
    int64_t per_object = TEM_OBJECT_HEADER_SIZE + frames * TEM_FRAME_HEADER_SIZE;
    return frames > 0 && frames <= bytes_left(file) / TEM_FRAME_HEADER_SIZE &&
           h->count <= bytes_left(file) / per_object;
}

bool tem_read(binfile* file, c_scene* scene) {
    uint8_t header[TEM_HEADER_SIZE];
    if (!file->ReadAll(header, sizeof header) || get_u32(header) != TEM_MAGIC) return false;
    TEM_scene h = {get_s32(header + 4), get_s32(header + 8), get_s32(header + 12), nullptr};
    if (!header_fits(file, &h)) {
        LogMessage("\n\n Error while reading data from TEM file!");
        return false;
    }
    TEM_scene* tem = static_cast<TEM_scene*>(DIAG_CALLOC(1, sizeof(TEM_scene), "tem_scene"));
    *tem = h;
    if (h.count > 0)
        tem->objects = static_cast<TEM_object*>(
            DIAG_CALLOC(static_cast<size_t>(h.count), sizeof(TEM_object), "temobjtable"));
    scene->tem = tem;
    int64_t frames = frame_count(tem);
    for (int i = 0; i < tem->count; i++) {
        if (!read_object(file, frames, &tem->objects[i])) {
            tem_release(scene);
            LogMessage("\n\n Error while reading data from TEM file!");
            return false;
        }
    }
    return true;
}

bool tem_load(const char* tes_name, c_scene* scene) {
    char name[1024];
    if (!scene_companion_name(tes_name, "TEM", name, sizeof name)) return false;
    sbinfile file;
    if (!file.OpenPath(name, SBF_READ)) return false;
    binfilecache cache;
    bool ok = cache.OpenCached(&file, TEM_CACHE_SIZE) && tem_read(&cache, scene);
    cache.Close();
    file.Close();
    return ok;
}

// Functions: frame update

// Positions of frame `index` between its two key sets (all float arithmetic).
static void blend_sets(const TEM_object* o, int index, const TEM_objectframe* f) {
    const c_vector* a = o->frames[f->prev_key].verts;
    const c_vector* b = o->frames[f->next_key].verts;
    float t =
        static_cast<float>(index - f->prev_key) / static_cast<float>(f->next_key - f->prev_key);
    c_vertex* out = o->object->vertices;
    for (int32_t j = 0; j < o->numverts; j++) vector_lerp(&a[j], &b[j], t, &out[j].vert);
}

void tem_update(c_scene* scene, int index) {
    TEM_scene* tem = scene != nullptr ? scene->tem : nullptr;
    if (tem == nullptr || index < 0 || index >= frame_count(tem)) return;
    for (int i = 0; i < tem->count; i++) {
        const TEM_object* o = &tem->objects[i];
        const TEM_objectframe* f = &o->frames[index];
        if (f->has_data == 0) continue;
        if (f->interpolated != 0) {
            blend_sets(o, index, f);
            continue;
        }
        for (int32_t j = 0; j < o->numverts; j++) o->object->vertices[j].vert = f->verts[j];
    }
}
