// hrtam: loading, applying and releasing TAM animated-material data of a scene.
// The file is outside input: every count is checked against the file size before anything is
// allocated, and colours are packed without leaving the byte range.
// Needs scn_core, scn_math, scn_bytes, archive/binfile, the engine options, the log and the
// allocator.
#include "scene/hrtam.h"

#include <cmath>
#include <cstring>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "base/log.h"
#include "base/options.h"
#include "scene/scn_bytes.h"

// Defines

#define TAM_MAGIC 0x314D4154u  // "TAM1"
#define TAM_HEADER_SIZE 16
#define TAM_MATERIAL_HEADER_SIZE 20
#define TAM_FRAME_SIZE 80
#define TAM_NAME_SIZE 16

// Shading codes whose shade tables follow the diffuse colour.
#define SHADING_FLATSHADED 0x103u
#define SHADING_GOURAUD_FIRST 0x104u
#define SHADING_GOURAUD_LAST 0x106u

// Globals

static TAM_services tam_services = {nullptr, nullptr, nullptr};

// Functions: names

bool scene_companion_name(const char* tes_name, const char* extension, char* out, int capacity) {
    const char* slash = strrchr(tes_name, '/');
    const char* base = slash != nullptr ? slash + 1 : tes_name;
    const char* dot = strrchr(base, '.');
    size_t stem = dot != nullptr ? static_cast<size_t>(dot - tes_name) : strlen(tes_name);
    size_t needed = stem + 1 + strlen(extension) + 1;
    if (capacity < 0 || needed > static_cast<size_t>(capacity)) return false;
    memcpy(out, tes_name, stem);
    out[stem] = '.';
    strcpy(out + stem + 1, extension);
    return true;
}

// Functions: reading

void tam_set_services(const TAM_services* services) {
    tam_services = services != nullptr ? *services : TAM_services{nullptr, nullptr, nullptr};
}

static void free_tam_scene(TAM_scene* tam) {
    if (tam == nullptr) return;
    for (int i = 0; i < tam->count && tam->materials != nullptr; i++)
        DIAG_FREE(tam->materials[i].frames);
    DIAG_FREE(tam->materials);
    DIAG_FREE(tam);
}

void tam_release(c_scene* scene) {
    if (scene == nullptr) return;
    free_tam_scene(scene->tam);
    scene->tam = nullptr;
}

// Frame count of the header's range, or 0 when the range is empty or reversed.
static int64_t frame_count(const TAM_scene* tam) {
    int64_t n = static_cast<int64_t>(tam->last_frame) - tam->first_frame + 1;
    return n > 0 ? n : 0;
}

// One 80-byte frame record; the colour is tinted by the ambient colour when that is in use.
static void decode_frame(const uint8_t* b, TAM_materialframe* f) {
    f->frame = get_s32(b);
    f->diffuse = {get_f32(b + 4), get_f32(b + 8), get_f32(b + 12)};
    if (CFG_LGH_USEAMBIENT && tam_services.ambient != nullptr) {
        const c_vector* a = tam_services.ambient;
        f->diffuse = {f->diffuse.x * a->x, f->diffuse.y * a->y, f->diffuse.z * a->z};
    }
    f->diffuse_valid = get_s32(b + 16);
    f->transparency = get_f32(b + 20);
    f->transparency_valid = get_s32(b + 24);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) f->matrix.m[r][c] = get_f32(b + 28 + 4 * (3 * r + c));
        f->matrix.m[r][3] = get_f32(b + 64 + 4 * r);
    }
    matrix_transpose(&f->matrix, &f->matrix);
    f->matrix_valid = get_s32(b + 76);
}

// The material named by a 16-byte name field, or none after logging why.
static c_material* find_material(const uint8_t* field) {
    char name[TAM_NAME_SIZE + 1];
    memcpy(name, field, TAM_NAME_SIZE);
    name[TAM_NAME_SIZE] = '\0';
    w_NODE* node = nullptr;
    scn_find_name(name, &node);
    if (node == nullptr) {
        LogMessage("\n\n Error: TAM: material '%s' not found in scene tree!", name);
        return nullptr;
    }
    if (node->type != SCN_MATERIAL) {
        LogMessage(
            "\n\n Error: TAM: animated material name in TAM is '%s', but it's NO material in scene "
            "tree!",
            name);
        return nullptr;
    }
    return static_cast<c_material*>(node->record);
}

// Material header and frames of one entry; false on a short read or a bad name.
static bool read_material(binfile* file, int64_t frames, TAM_material* entry) {
    uint8_t header[TAM_MATERIAL_HEADER_SIZE];
    if (!file->ReadAll(header, sizeof header)) return false;
    c_material* material = find_material(header);
    if (material == nullptr) return false;
    material->flags2 |= SCN_MAT2_ANIMATED;
    entry->material = material;
    entry->frames = static_cast<TAM_materialframe*>(
        DIAG_CALLOC(static_cast<size_t>(frames), sizeof(TAM_materialframe), "tam_materialframes"));
    for (int64_t i = 0; i < frames; i++) {
        uint8_t record[TAM_FRAME_SIZE];
        if (!file->ReadAll(record, sizeof record)) return false;
        decode_frame(record, &entry->frames[i]);
    }
    return true;
}

// True when the rest of the file can hold every material the header announces.
static bool header_fits(binfile* file, const TAM_scene* h) {
    if (h->count < 0) return false;
    if (h->count == 0) return true;
    int64_t frames = frame_count(h);
    int64_t available = static_cast<int64_t>(file->Size()) - file->Tell();
    if (frames == 0 || frames > available / TAM_FRAME_SIZE) return false;
    int64_t needed = h->count * (TAM_MATERIAL_HEADER_SIZE + frames * TAM_FRAME_SIZE);
    return needed <= available;
}

bool tam_read(binfile* file, c_scene* scene) {
    uint8_t header[TAM_HEADER_SIZE];
    if (!file->ReadAll(header, sizeof header) || get_u32(header) != TAM_MAGIC) return false;
    TAM_scene h = {get_s32(header + 4), get_s32(header + 8), get_s32(header + 12), nullptr};
    if (!header_fits(file, &h)) {
        LogMessage("\n\n Error while reading data from TAM file!");
        return false;
    }
    TAM_scene* tam = static_cast<TAM_scene*>(DIAG_CALLOC(1, sizeof(TAM_scene), "tam_scene"));
    *tam = h;
    if (h.count > 0)
        tam->materials = static_cast<TAM_material*>(
            DIAG_CALLOC(static_cast<size_t>(h.count), sizeof(TAM_material), "tammattable"));
    scene->tam = tam;
    int64_t frames = frame_count(tam);
    for (int i = 0; i < tam->count; i++) {
        if (!read_material(file, frames, &tam->materials[i])) {
            tam_release(scene);
            LogMessage("\n\n Error while reading data from TAM file!");
            return false;
        }
    }
    return true;
}

bool tam_load(const char* tes_name, c_scene* scene) {
    char name[1024];
    if (!scene_companion_name(tes_name, "TAM", name, sizeof name)) return false;
    sbinfile file;
    if (!file.OpenPath(name, SBF_READ)) return false;
    bool ok = tam_read(&file, scene);
    file.Close();
    return ok;
}

// Functions: frame update

// One colour component as a byte: trunc(value × 255), limited to 0..255 (NaN gives 0).
static uint32_t color_byte(float value) {
    double scaled = value * 255.0;
    if (!(scaled > 0.0)) return 0;
    if (scaled >= 255.0) return 255;
    return static_cast<uint32_t>(scaled);
}

static void apply_diffuse(c_material* m, const c_vector* diffuse) {
    m->diffuse = *diffuse;
    m->shade_table[0] =
        (color_byte(diffuse->x) << 16) | (color_byte(diffuse->y) << 8) | color_byte(diffuse->z);
    bool gouraud = m->shading >= SHADING_GOURAUD_FIRST && m->shading <= SHADING_GOURAUD_LAST;
    if (m->shading == SHADING_FLATSHADED && tam_services.build_flat_table != nullptr)
        tam_services.build_flat_table(m->shade_table, diffuse);
    else if (gouraud && CFG_GLB_USEOPENGL == 0 && tam_services.build_scheme_table != nullptr)
        tam_services.build_scheme_table(m->shade_table, diffuse);
}

static void apply_transparency(c_material* m, float transparency) {
    m->transparency = transparency;
    bool has_map = m->reflection.file != nullptr && m->reflection.file[0] != '\0';
    m->blend = has_map ? 4 : (transparency != 0.0f ? 2 : 0);
}

void tam_update(c_scene* scene, int index) {
    TAM_scene* tam = scene != nullptr ? scene->tam : nullptr;
    if (tam == nullptr || index < 0 || index >= frame_count(tam)) return;
    for (int i = 0; i < tam->count; i++) {
        const TAM_materialframe* p = &tam->materials[i].frames[index];
        c_material* m = tam->materials[i].material;
        if (p->diffuse_valid) apply_diffuse(m, &p->diffuse);
        if (CFG_MAT_USETRANSPARENCY && p->transparency_valid)
            apply_transparency(m, p->transparency);
        if (p->matrix_valid) m->texture.matrix = p->matrix;
        m->texture.has_matrix = p->matrix_valid ? 1 : 0;
    }
}
