// scn_filetes: the TES world and motion readers. Each reader is a table of chunk entries (id,
// recurse flag, handler, handler argument) searched in order; a chunk without an entry is
// skipped by its length, one without a handler is read as a pure container when it recurses.
// Every handler reads through a bounded view of its own chunk, so a count or a string can never
// reach past the chunk that holds it.
// Needs binfile, scn_bytes, scn_core (records and lists), scn_math (axis exchange, mesh matrix)
// and the keyframer's track preparation.

#include "scene/scn_filetes.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "scene/scn_bytes.h"
#include "scene/scn_core.h"
#include "scene/scn_keyframer.h"
#include "scene/scn_table.h"

// Defines

#define VERSION_OFFSET 28
#define MIN_VERSION 2
#define CHUNK_HEADER_SIZE 6
#define NAME_BUFFER_SIZE 128
#define MAX_DEPTH 32
#define FLOAT_1_255 0.003921568859368563f
#define FLOAT_1_100 0.009999999776482582f
#define ID_OFFSET 1024
#define NODE_HIDDEN_FLAG 0x0800

// Types

// The part of the file one chunk's handler may read: from the current position to `end`.
struct SChunkIn {
    binfile* file;
    int32_t end;
};

typedef int (*ChunkHandler)(SChunkIn& in, int arg);

// One row of a dispatch table.
struct SChunkEntry {
    uint16_t id;
    bool recurse;
    ChunkHandler handler;  // none: accepted without data
    int arg;               // handed to the handler
};

// Module-wide reader state, reset at the start of each whole read.
struct SReaderState {
    c_scene* scene;
    const SChunkEntry* table;
    size_t table_size;
    int32_t counter;         // id counter
    void* current;           // record created or selected most recently
    uint32_t current_type;   // its world type
    uint16_t parent_id;      // id of the chunk whose sub-chunks are being read
    uint16_t last_id;        // id of the most recently completed chunk
    int depth;
    int hide_toggle;         // running toggle of the hide track being read
    float running_angle;     // running angle of the rotation track being read
    c_quat running_product;  // and its absolute rotation
    char name[NAME_BUFFER_SIZE];
};

// A colour or percentage destination chosen by the parent chunk id.
struct SFloatRoute {
    uint16_t parent;
    uint32_t record_type;  // the current record must be of this world type
    size_t offset;         // offset of the destination inside that record
};

// One keyframer node tag: its node type, the world type of its record, the track set size and
// allocation tag, the record field that receives the parent record id and whether the record
// becomes current.
struct SNodeTag {
    uint16_t tag;
    uint32_t node_type;
    uint32_t world_type;
    size_t set_size;
    const char* set_tag;
    size_t parent_offset;  // 0: no field (ambient)
    bool becomes_current;
};

typedef int (*KeyValueReader)(SChunkIn& in, t_key* key, int kind);

// How the keys of one track kind are read and prepared.
struct STrackKind {
    int kind;
    int32_t min_value_size;  // smallest value in bytes, for the key count check
    KeyValueReader read_value;
    // Keys without a value, as 3D Studio writes hide keys; none when the kind always has one.
    KeyValueReader read_bare;
    int (*prepare)(t_track* track);  // none: kept as read
};

// Globals

static SReaderState g_state;

static const SFloatRoute g_colour_routes[] = {
    {0xA010, SCN_MATERIAL, offsetof(c_material, ambient)},
    {0xA020, SCN_MATERIAL, offsetof(c_material, diffuse)},
    {0xA030, SCN_MATERIAL, offsetof(c_material, specular)},
    {0x2100, SCN_AMBIENT, offsetof(c_ambient, color)},
    {0x4600, SCN_LIGHT, offsetof(c_light, color)},
};

static const SFloatRoute g_percent_routes[] = {
    {0xA040, SCN_MATERIAL, offsetof(c_material, shininess)},
    {0xA041, SCN_MATERIAL, offsetof(c_material, shin_strength)},
    {0xA050, SCN_MATERIAL, offsetof(c_material, transparency)},
    {0xA052, SCN_MATERIAL, offsetof(c_material, trans_falloff)},
    {0xA053, SCN_MATERIAL, offsetof(c_material, refl_blur)},
    {0xA084, SCN_MATERIAL, offsetof(c_material, self_illum)},
    {0xA200, SCN_MATERIAL, offsetof(c_material, texture) + offsetof(c_map, amount)},
    {0xA220, SCN_MATERIAL, offsetof(c_material, reflection) + offsetof(c_map, amount)},
    {0xA230, SCN_MATERIAL, offsetof(c_material, bump) + offsetof(c_map, amount)},
};

// Map chunks address their map by the parent id.
static const SFloatRoute g_map_routes[] = {
    {0xA200, SCN_MATERIAL, offsetof(c_material, texture)},
    {0xA230, SCN_MATERIAL, offsetof(c_material, bump)},
    {0xA220, SCN_MATERIAL, offsetof(c_material, reflection)},
};

static const SNodeTag g_node_tags[] = {
    {0xB002, SCN_TRACK_OBJECT, SCN_OBJECT, sizeof(t_object), "t_object",
     offsetof(c_object, parent), true},
    {0xB00B, SCN_TRACK_PARTICLEOBJ, SCN_PARTICLEOBJ, sizeof(t_particleobj), "t_particleobj",
     offsetof(c_particleobj, parent), true},
    {0xB003, SCN_TRACK_CAMERA, SCN_CAMERA, sizeof(t_camera), "t_camera",
     offsetof(c_camera, parent), false},
    {0xB004, SCN_TRACK_CAMERATGT, SCN_CAMERA, sizeof(t_cameratgt), "t_cameratgt",
     offsetof(c_camera, target_parent), false},
    {0xB005, SCN_TRACK_LIGHT, SCN_LIGHT, sizeof(t_light), "t_light", offsetof(c_light, parent),
     false},
    {0xB007, SCN_TRACK_SPOTLIGHT, SCN_LIGHT, sizeof(t_spotlight), "t_spotlight",
     offsetof(c_light, parent), false},
    {0xB006, SCN_TRACK_LIGHTTGT, SCN_LIGHT, sizeof(t_lighttgt), "t_lighttgt",
     offsetof(c_light, target_parent), false},
    {0xB001, SCN_TRACK_AMBIENT, SCN_AMBIENT, sizeof(t_ambient), "t_ambient", 0, false},
};

static const float g_lens_table[][2] = {
    {15.0f, 115.0f}, {20.0f, 94.28571319580078f}, {24.0f, 84.0f},
    {28.0f, 76.36363983154297f}, {35.0f, 63.0f}, {50.0f, 46.0f},
    {85.0f, 28.0f}, {135.0f, 18.0f}, {200.0f, 12.0f},
};

// Functions

// Bounded reads. Each fails (false) when the bytes are not all inside the chunk or the file.

static int32_t remaining(const SChunkIn& in) { return in.end - in.file->Tell(); }

static bool read_bytes(SChunkIn& in, void* dest, int32_t count) {
    if (count < 0 || remaining(in) < count) return false;
    return in.file->ReadAll(dest, count);
}

static bool read_u8(SChunkIn& in, uint8_t* value) { return read_bytes(in, value, 1); }

static bool read_u16(SChunkIn& in, uint16_t* value) {
    uint8_t b[2];
    if (!read_bytes(in, b, 2)) return false;
    *value = get_u16(b);
    return true;
}

static bool read_u32(SChunkIn& in, uint32_t* value) {
    uint8_t b[4];
    if (!read_bytes(in, b, 4)) return false;
    *value = get_u32(b);
    return true;
}

static bool read_float(SChunkIn& in, float* value) {
    uint8_t b[4];
    if (!read_bytes(in, b, 4)) return false;
    *value = get_f32(b);
    return true;
}

static bool read_floats(SChunkIn& in, float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!read_float(in, &values[i])) return false;
    }
    return true;
}

static bool read_vector(SChunkIn& in, c_vector* v) {
    return read_float(in, &v->x) && read_float(in, &v->y) && read_float(in, &v->z);
}

// File axes to library axes.
static bool read_position(SChunkIn& in, c_vector* v) {
    if (!read_vector(in, v)) return false;
    vector_swap_yz(v);
    return true;
}

// A zero-terminated string into the name buffer; false when it is cut short or does not fit.
static bool read_name(SChunkIn& in) {
    for (int i = 0; i < NAME_BUFFER_SIZE; i++) {
        uint8_t c;
        if (!read_u8(in, &c)) return false;
        g_state.name[i] = static_cast<char>(c);
        if (c == 0) return true;
    }
    return false;
}

// True when `count` items of `size` bytes fit in what is left of the chunk.
static bool fits(const SChunkIn& in, uint32_t count, int32_t size) {
    return static_cast<int64_t>(count) * size <= remaining(in);
}

// Records

static void set_current(void* record, uint32_t type) {
    g_state.current = record;
    g_state.current_type = type;
}

static void* current_of(uint32_t type) {
    return g_state.current_type == type ? g_state.current : nullptr;
}

static void* new_record(size_t size, const char* tag) { return DIAG_CALLOC(1, size, tag); }

// Appends a record to the world and makes it current.
static void add_record(uint32_t type, void* record) {
    scn_add_world(type, record);
    set_current(record, type);
}

static void replace_name(char** field) {
    DIAG_FREE(*field);
    *field = scn_strcopy(g_state.name);
}

// First record of `type` named `name`; a dummy without a name is never found.
static void* find_record(uint32_t type, const char* name) {
    for (w_NODE* node = g_state.scene->world; node; node = node->next) {
        if (node->type != type) continue;
        const char* record_name = scn_record_name(type, node->record);
        if (!record_name) continue;
        if (type == SCN_OBJECT && !record_name[0] &&
            (static_cast<c_object*>(node->record)->flags & SCN_OBJ_DUMMY)) {
            continue;
        }
        if (strcmp(record_name, name) == 0) return node->record;
    }
    return nullptr;
}

// World handlers

static int route_floats(const SFloatRoute* routes, size_t count, const float* values, int n) {
    const SFloatRoute* route = find_row(routes, count, &SFloatRoute::parent, g_state.parent_id);
    if (!route) return SCN_OK;  // any other parent: read and dropped
    void* record = current_of(route->record_type);
    if (!record) return SCN_ERR_CORRUPT;
    memcpy(static_cast<char*>(record) + route->offset, values, sizeof(float) * n);
    return SCN_OK;
}

static int on_colour_float(SChunkIn& in, int) {
    float rgb[3];
    if (!read_floats(in, rgb, 3)) return SCN_ERR_CORRUPT;
    return route_floats(g_colour_routes, sizeof(g_colour_routes) / sizeof(g_colour_routes[0]),
                        rgb, 3);
}

static int on_colour_byte(SChunkIn& in, int) {
    uint8_t bytes[3];
    if (!read_bytes(in, bytes, 3)) return SCN_ERR_CORRUPT;
    float rgb[3];
    for (int i = 0; i < 3; i++) rgb[i] = static_cast<float>(bytes[i]) * FLOAT_1_255;
    return route_floats(g_colour_routes, sizeof(g_colour_routes) / sizeof(g_colour_routes[0]),
                        rgb, 3);
}

static int on_percent_int(SChunkIn& in, int) {
    uint16_t value;
    if (!read_u16(in, &value)) return SCN_ERR_CORRUPT;
    float fraction = static_cast<float>(value) * FLOAT_1_100;
    return route_floats(g_percent_routes, sizeof(g_percent_routes) / sizeof(g_percent_routes[0]),
                        &fraction, 1);
}

static int on_percent_float(SChunkIn& in, int) {
    float value;
    if (!read_float(in, &value)) return SCN_ERR_CORRUPT;
    float fraction = value * FLOAT_1_100;
    return route_floats(g_percent_routes, sizeof(g_percent_routes) / sizeof(g_percent_routes[0]),
                        &fraction, 1);
}

static int on_ambient(SChunkIn&, int) {
    c_ambient* ambient = static_cast<c_ambient*>(new_record(sizeof(c_ambient), "c_ambient"));
    ambient->name = scn_strcopy("$AMBIENT$");
    ambient->id = g_state.counter++ + ID_OFFSET;
    add_record(SCN_AMBIENT, ambient);
    return SCN_OK;
}

static int on_object_block(SChunkIn& in, int) {
    return read_name(in) ? SCN_OK : SCN_ERR_CORRUPT;
}

static int on_triangle_mesh(SChunkIn&, int) {
    c_object* object = static_cast<c_object*>(new_record(sizeof(c_object), "c_object"));
    object->name = scn_strcopy(g_state.name);
    object->id = g_state.counter++;
    object->parent = -1;
    add_record(SCN_OBJECT, object);
    return SCN_OK;
}

static c_object* current_object() { return static_cast<c_object*>(current_of(SCN_OBJECT)); }

// Reads the u16 count of a list of `item_size`-byte items of `object`; false when there is no
// object, the list was read already, or the items do not fit in the chunk.
static bool begin_list(SChunkIn& in, const c_object* object, const void* existing,
                       int32_t item_size, uint16_t* count) {
    return object && !existing && read_u16(in, count) && fits(in, *count, item_size);
}

static int on_vertex_list(SChunkIn& in, int) {
    c_object* object = current_object();
    uint16_t n;
    if (!begin_list(in, object, object ? object->vertices : nullptr, 12, &n)) return SCN_ERR_CORRUPT;
    object->vertices = static_cast<c_vertex*>(DIAG_CALLOC(n ? n : 1, sizeof(c_vertex), "vertlist"));
    for (uint16_t i = 0; i < n; i++) {
        if (!read_position(in, &object->vertices[i].vert)) return SCN_ERR_CORRUPT;
    }
    object->numverts = n;
    return SCN_OK;
}

static int on_uvw_list(SChunkIn& in, int) {
    c_object* object = current_object();
    uint16_t n;
    if (!begin_list(in, object, object ? object->uvw : nullptr, 12, &n)) return SCN_ERR_CORRUPT;
    object->uvw = static_cast<c_uvw*>(DIAG_CALLOC(n ? n : 1, sizeof(c_uvw), "vertlist"));
    object->numuvw = n;
    for (uint16_t i = 0; i < n; i++) {
        if (!read_vector(in, &object->uvw[i].uvw)) return SCN_ERR_CORRUPT;
        object->uvw[i].converted = object->uvw[i].uvw;
    }
    return SCN_OK;
}

static int on_cpv_list(SChunkIn& in, int) {
    c_object* object = current_object();
    uint16_t n;
    if (!begin_list(in, object, object ? object->cpv : nullptr, 12, &n)) return SCN_ERR_CORRUPT;
    object->cpv = static_cast<c_cpv*>(DIAG_CALLOC(n ? n : 1, sizeof(c_cpv), "cpv vertlist"));
    object->numcpv = n;
    for (uint16_t i = 0; i < n; i++) {
        c_cpv& entry = object->cpv[i];
        if (!read_vector(in, &entry.color)) return SCN_ERR_CORRUPT;
        entry.inverse = c_vector{1.0f - entry.color.x, 1.0f - entry.color.y, 1.0f - entry.color.z};
    }
    return SCN_OK;
}

static int on_face_list(SChunkIn& in, int) {
    c_object* object = current_object();
    uint16_t n;
    if (!begin_list(in, object, object ? object->faces : nullptr, 8, &n)) return SCN_ERR_CORRUPT;
    object->faces = static_cast<c_face*>(DIAG_CALLOC(n ? n : 1, sizeof(c_face), "facelist"));
    for (uint16_t i = 0; i < n; i++) {
        uint16_t index[3], flags;
        if (!read_u16(in, &index[0]) || !read_u16(in, &index[1]) || !read_u16(in, &index[2]) ||
            !read_u16(in, &flags)) {
            return SCN_ERR_CORRUPT;
        }
        if (index[0] >= object->numverts || index[1] >= object->numverts ||
            index[2] >= object->numverts) {
            return SCN_ERR_CORRUPT;
        }
        c_face& face = object->faces[i];
        face.a = index[0];
        face.b = index[1];
        face.c = index[2];
        face.flags = flags;
        face.pa = &object->vertices[face.a];
        face.pb = &object->vertices[face.b];
        face.pc = &object->vertices[face.c];
    }
    object->numfaces = n;
    return SCN_OK;
}

// Per-face index triples into the texture-coordinate list (arg 0) or the colour list (arg 1).
static int on_face_indices(SChunkIn& in, int arg) {
    c_object* object = current_object();
    if (!object) return SCN_ERR_CORRUPT;
    uint16_t n;
    if (!read_u16(in, &n)) return SCN_ERR_CORRUPT;
    if (!object->faces || n != object->numfaces) return SCN_ERR_FORMAT;
    if (!fits(in, n, 6)) return SCN_ERR_CORRUPT;
    const bool colours = arg != 0;
    const bool listed = colours ? object->cpv != nullptr : object->uvw != nullptr;
    const int32_t entries = colours ? object->numcpv : object->numuvw;
    const int32_t allocated = listed ? (entries > 0 ? entries : 1) : 0;
    for (uint16_t i = 0; i < n; i++) {
        uint16_t index[3];
        for (int k = 0; k < 3; k++) {
            if (!read_u16(in, &index[k])) return SCN_ERR_CORRUPT;
            if (index[k] >= allocated) return SCN_ERR_CORRUPT;
        }
        c_face& face = object->faces[i];
        if (colours) {
            face.col_a = index[0];
            face.col_b = index[1];
            face.col_c = index[2];
            face.pcol_a = &object->cpv[index[0]];
            face.pcol_b = &object->cpv[index[1]];
            face.pcol_c = &object->cpv[index[2]];
        } else {
            face.ta = index[0];
            face.tb = index[1];
            face.tc = index[2];
            face.pta = &object->uvw[index[0]];
            face.ptb = &object->uvw[index[1]];
            face.ptc = &object->uvw[index[2]];
        }
    }
    return SCN_OK;
}

static int on_face_material(SChunkIn& in, int) {
    c_object* object = current_object();
    if (!object || !read_name(in)) return SCN_ERR_CORRUPT;
    uint16_t n;
    if (!read_u16(in, &n) || !fits(in, n, 2)) return SCN_ERR_CORRUPT;
    c_material* material = static_cast<c_material*>(find_record(SCN_MATERIAL, g_state.name));
    if (!material) return SCN_ERR_UNDEFINED;
    for (uint16_t i = 0; i < n; i++) {
        uint16_t index;
        if (!read_u16(in, &index) || index >= object->numfaces) return SCN_ERR_CORRUPT;
        object->faces[index].material_id = material->id;
        object->faces[index].material = material;
    }
    return SCN_OK;
}

static int on_mesh_matrix(SChunkIn& in, int) {
    c_object* object = current_object();
    if (!object) return SCN_ERR_CORRUPT;
    c_matrix m;
    matrix_identity(&m);
    for (int r = 0; r < 3; r++) {
        if (!read_floats(in, m.m[r], 3)) return SCN_ERR_CORRUPT;
    }
    c_vector origin;
    if (!read_vector(in, &origin)) return SCN_ERR_CORRUPT;
    vector_swap_yz(&origin);
    matrix_swap_yz(&m);
    matrix_unscale(&m, &m);
    for (int32_t i = 0; i < object->numverts; i++) {
        c_vector& v = object->vertices[i].vert;
        v.x -= origin.x;
        v.y -= origin.y;
        v.z -= origin.z;
        matrix_transform(&m, &v, &v);
    }
    return SCN_OK;
}

static int on_light(SChunkIn& in, int) {
    c_light* light = static_cast<c_light*>(new_record(sizeof(c_light), "c_light"));
    light->name = scn_strcopy(g_state.name);
    light->id = g_state.counter++;
    light->parent = light->target_parent = -1;
    light->type = SCN_LIGHT_OMNI;
    add_record(SCN_LIGHT, light);
    return read_position(in, &light->position) ? SCN_OK : SCN_ERR_CORRUPT;
}

static int on_spotlight(SChunkIn& in, int) {
    c_light* light = static_cast<c_light*>(current_of(SCN_LIGHT));
    if (!light) return SCN_ERR_CORRUPT;
    if (!read_position(in, &light->target) || !read_float(in, &light->hotspot) ||
        !read_float(in, &light->falloff)) {
        return SCN_ERR_CORRUPT;
    }
    light->type = SCN_LIGHT_SPOT;
    light->roll = 0.0f;
    return SCN_OK;
}

// Inner range (arg 0) or outer range (arg 1) of the current light.
static int on_light_range(SChunkIn& in, int arg) {
    c_light* light = static_cast<c_light*>(current_of(SCN_LIGHT));
    if (!light) return SCN_ERR_CORRUPT;
    return read_float(in, arg ? &light->outer_range : &light->inner_range) ? SCN_OK
                                                                           : SCN_ERR_CORRUPT;
}

static float lens_to_fov(float lens) {
    for (const auto& row : g_lens_table) {
        if (row[0] == lens) return row[1];
    }
    return 15.0f / lens * 160.0f;
}

static int on_camera(SChunkIn& in, int) {
    c_vector position, target;
    float roll, lens;
    if (!read_position(in, &position) || !read_position(in, &target) || !read_float(in, &roll) ||
        !read_float(in, &lens)) {
        return SCN_ERR_CORRUPT;
    }
    c_camera* camera = static_cast<c_camera*>(new_record(sizeof(c_camera), "c_camera"));
    camera->name = scn_strcopy(g_state.name);
    camera->id = g_state.counter++;
    camera->parent = camera->target_parent = -1;
    camera->position = position;
    camera->target = target;
    camera->roll = roll;
    camera->fov = lens_to_fov(lens);
    add_record(SCN_CAMERA, camera);
    return SCN_OK;
}

static int on_particle_emitter(SChunkIn& in, int) {
    c_particleobj p;
    memset(&p, 0, sizeof(p));
    uint16_t delay;
    if (!read_position(in, &p.direction) || !read_bytes(in, p.system_name, 32) ||
        !read_u16(in, &delay) || !read_u32(in, &p.param1) || !read_u32(in, &p.param2) ||
        !read_u32(in, &p.param3) || !read_u32(in, &p.param4) || !read_bytes(in, p.rgba, 4)) {
        return SCN_ERR_CORRUPT;
    }
    c_particleobj* particle =
        static_cast<c_particleobj*>(new_record(sizeof(c_particleobj), "c_particleobj"));
    *particle = p;
    particle->system_name[32] = 0;
    particle->delay = delay;
    particle->name = scn_strcopy(g_state.name);
    particle->id = g_state.counter++;
    particle->parent = -1;
    particle->system = -1;
    add_record(SCN_PARTICLEOBJ, particle);
    return SCN_OK;
}

static void init_map(c_map* map) {
    map->u_scale = map->v_scale = 1.0f;
    matrix_identity(&map->matrix);
}

static int on_material(SChunkIn&, int) {
    c_material* material = static_cast<c_material*>(new_record(sizeof(c_material), "c_material"));
    init_map(&material->texture);
    init_map(&material->bump);
    init_map(&material->reflection);
    material->id = g_state.counter++;
    add_record(SCN_MATERIAL, material);
    return SCN_OK;
}

// Any record takes the name (material name chunk, instance name chunk).
static int on_record_name(SChunkIn& in, int) {
    if (!g_state.current || !read_name(in)) return SCN_ERR_CORRUPT;
    char** field = scn_record_name_field(g_state.current_type, g_state.current);
    if (!field) return SCN_ERR_CORRUPT;
    replace_name(field);
    return SCN_OK;
}

// 32 bits; 3D Studio files store 16, which are taken alone rather than completed with the
// first bytes of the next chunk.
static int on_shading(SChunkIn& in, int) {
    c_material* material = static_cast<c_material*>(current_of(SCN_MATERIAL));
    if (!material) return SCN_ERR_CORRUPT;
    const int32_t count = remaining(in) < 4 ? remaining(in) : 4;
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (count < 1 || !read_bytes(in, bytes, count)) return SCN_ERR_CORRUPT;
    material->shading = get_u32(bytes);
    return SCN_OK;
}

// ORs the flag `arg` into the current material's flags.
static int on_material_flag(SChunkIn&, int arg) {
    c_material* material = static_cast<c_material*>(current_of(SCN_MATERIAL));
    if (!material) return SCN_ERR_CORRUPT;
    material->flags = static_cast<uint8_t>(material->flags | arg);
    return SCN_OK;
}

static int on_polygon_offset(SChunkIn& in, int) {
    c_material* material = static_cast<c_material*>(current_of(SCN_MATERIAL));
    if (!material) return SCN_ERR_CORRUPT;
    float factor, units;
    if (!read_float(in, &factor) || !read_float(in, &units)) return SCN_ERR_CORRUPT;
    if (std::fabs(factor) != 0.0f || std::fabs(units) != 0.0f) {
        material->flags2 |= SCN_MAT2_POLYOFFSET;
        material->offset_factor = factor;
        material->offset_units = units;
    }
    return SCN_OK;
}

// The map of the current material chosen by the parent id. Returns 0 with *map none under any
// other parent (the chunk is then read and dropped).
static int current_map(c_map** map) {
    *map = nullptr;
    const SFloatRoute* route = find_row(g_map_routes, &SFloatRoute::parent, g_state.parent_id);
    if (!route) return SCN_OK;
    void* material = current_of(route->record_type);
    if (!material) return SCN_ERR_CORRUPT;
    *map = reinterpret_cast<c_map*>(static_cast<char*>(material) + route->offset);
    return SCN_OK;
}

static int on_map_file(SChunkIn& in, int) {
    if (!read_name(in)) return SCN_ERR_CORRUPT;
    c_map* map;
    int result = current_map(&map);
    if (result == SCN_OK && map) replace_name(&map->file);
    return result;
}

static int on_map_tiling(SChunkIn& in, int) {
    uint16_t tiling;
    if (!read_u16(in, &tiling)) return SCN_ERR_CORRUPT;
    c_map* map;
    int result = current_map(&map);
    if (result == SCN_OK && map) map->tiling = tiling;
    return result;
}

// A float field of the map at byte offset `arg` inside c_map.
static int on_map_float(SChunkIn& in, int arg) {
    float value;
    if (!read_float(in, &value)) return SCN_ERR_CORRUPT;
    c_map* map;
    int result = current_map(&map);
    if (result == SCN_OK && map) memcpy(reinterpret_cast<char*>(map) + arg, &value, sizeof(value));
    return result;
}

static int on_map_matrix(SChunkIn& in, int) {
    float linear[9], column[3];
    if (!read_floats(in, linear, 9) || !read_floats(in, column, 3)) return SCN_ERR_CORRUPT;
    c_map* map;
    int result = current_map(&map);
    if (result != SCN_OK || !map) return result;
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) map->matrix.m[r][k] = linear[r * 3 + k];
        map->matrix.m[r][3] = column[r];
    }
    return SCN_OK;
}

static const SChunkEntry g_world_table[] = {
    {0x0010, false, on_colour_float, 0},
    {0x0011, false, on_colour_byte, 0},
    {0x0030, false, on_percent_int, 0},
    {0x0031, false, on_percent_float, 0},
    {0xC23D, true, nullptr, 0},
    {0x3DAA, true, nullptr, 0},
    {0x4D4D, true, nullptr, 0},
    {0x3D3D, true, nullptr, 0},
    {0x1200, true, nullptr, 0},
    {0x2100, true, on_ambient, 0},
    {0x4000, true, on_object_block, 0},
    {0x4100, true, on_triangle_mesh, 0},
    {0x4110, false, on_vertex_list, 0},
    {0x4142, false, on_uvw_list, 0},
    {0x4144, false, on_cpv_list, 0},
    {0x4111, false, nullptr, 0},
    {0x4120, true, on_face_list, 0},
    {0x4122, false, on_face_indices, 0},
    {0x4124, false, on_face_indices, 1},
    {0x4165, false, nullptr, 0},
    {0x4130, false, on_face_material, 0},
    {0x4170, false, nullptr, 0},
    {0x4150, false, nullptr, 0},
    {0x4160, false, on_mesh_matrix, 0},
    {0x4600, true, on_light, 0},
    {0x4610, false, on_spotlight, 0},
    {0x4659, false, on_light_range, 0},
    {0x465A, false, on_light_range, 1},
    {0x4700, false, on_camera, 0},
    {0x4800, false, on_particle_emitter, 0},
    {0x4F00, true, nullptr, 0},
    {0x7001, false, nullptr, 0},
    {0xAFFF, true, on_material, 0},
    {0xA000, false, on_record_name, 0},
    {0xA010, true, nullptr, 0},
    {0xA020, true, nullptr, 0},
    {0xA030, true, nullptr, 0},
    {0xA200, true, nullptr, 0},
    {0xA230, true, nullptr, 0},
    {0xA220, true, nullptr, 0},
    {0xA300, false, on_map_file, 0},
    {0xA351, false, on_map_tiling, 0},
    {0xA354, false, on_map_float, offsetof(c_map, u_scale)},
    {0xA356, false, on_map_float, offsetof(c_map, v_scale)},
    {0xA358, false, on_map_float, offsetof(c_map, u_offset)},
    {0xA35A, false, on_map_float, offsetof(c_map, v_offset)},
    {0xA35C, false, on_map_float, offsetof(c_map, angle)},
    {0xA35E, false, on_map_matrix, 0},
    {0xA090, false, on_polygon_offset, 0},
    {0xA040, true, nullptr, 0},
    {0xA041, true, nullptr, 0},
    {0xA050, true, nullptr, 0},
    {0xA052, true, nullptr, 0},
    {0xA053, true, nullptr, 0},
    {0xA084, true, nullptr, 0},
    {0xA081, false, on_material_flag, SCN_MAT_TWOSIDED},
    {0xA083, false, on_material_flag, SCN_MAT_ADDITIVE},
    {0xA085, false, on_material_flag, SCN_MAT_WIREFRAME},
    {0xA08C, false, on_material_flag, SCN_MAT_SOFT},
    {0xA088, false, on_material_flag, SCN_MAT_FACEMAP},
    {0xA08A, false, on_material_flag, SCN_MAT_FALLOFF_IN},
    {0xA100, false, on_shading, 0},
};

// Motion handlers

static int on_frame_segment(SChunkIn& in, int) {
    uint32_t start, end;
    if (!read_u32(in, &start) || !read_u32(in, &end)) return SCN_ERR_CORRUPT;
    g_state.scene->frame_start = static_cast<float>(start);
    g_state.scene->frame_end = static_cast<float>(end);
    return SCN_OK;
}

static int on_node_id(SChunkIn& in, int) {
    uint16_t id;
    if (!read_u16(in, &id)) return SCN_ERR_CORRUPT;
    g_state.counter = id;
    return SCN_OK;
}

static const SNodeTag* find_node_tag(uint16_t tag) {
    return find_row(g_node_tags, &SNodeTag::tag, tag);
}

// The world record a node header names, created for "$AMBIENT$" and "$$$DUMMY". Fails with 3
// when the name does not suit the node tag and with 256 when no record of the tag's kind has it.
static int resolve_node_record(const SNodeTag& tag, void** record) {
    const char* name = g_state.name;
    const bool ambient = strcmp(name, "$AMBIENT$") == 0;
    const bool dummy = strcmp(name, "$$$DUMMY") == 0;
    if (ambient != (tag.world_type == SCN_AMBIENT) || (dummy && tag.world_type != SCN_OBJECT)) {
        return SCN_ERR_CORRUPT;
    }
    if (ambient) {
        c_ambient* record_ambient = static_cast<c_ambient*>(new_record(sizeof(c_ambient), "c_ambient"));
        record_ambient->name = scn_strcopy("$AMBIENT$");
        record_ambient->id = g_state.counter + ID_OFFSET;
        scn_add_world(SCN_AMBIENT, record_ambient);
        *record = record_ambient;
        return SCN_OK;
    }
    if (dummy) {
        c_object* object = static_cast<c_object*>(new_record(sizeof(c_object), "c_object_dummy"));
        object->name = scn_strcopy("");
        object->id = g_state.counter + ID_OFFSET;
        object->parent = -1;
        object->flags = SCN_OBJ_DUMMY;
        scn_add_world(SCN_OBJECT, object);
        *record = object;
        return SCN_OK;
    }
    *record = find_record(tag.world_type, strcmp(name, "Cam.target") == 0 ? "Cam" : name);
    return *record ? SCN_OK : SCN_ERR_UNDEFINED;
}

// Record id of the last keyframer node with id `index`; -1 for index -1 or no such node.
static int32_t parent_record_id(int16_t index) {
    if (index == -1) return -1;
    for (k_NODE* node = g_state.scene->keyframer_tail; node; node = node->prev) {
        if (node->id != index) continue;
        return node->record ? scn_record_id(scn_node_world_type(node->type), node->record) : -1;
    }
    return -1;
}

static int on_node_header(SChunkIn& in, int) {
    if (g_state.last_id != 0xB030) g_state.counter++;
    const SNodeTag* tag = find_node_tag(g_state.parent_id);
    if (!tag || !read_name(in)) return SCN_ERR_CORRUPT;
    void* record;
    int result = resolve_node_record(*tag, &record);
    if (result) return result;
    uint16_t flags1, flags2, parent_bits;
    if (!read_u16(in, &flags1) || !read_u16(in, &flags2) || !read_u16(in, &parent_bits)) {
        return SCN_ERR_CORRUPT;
    }
    const int16_t parent_index = static_cast<int16_t>(parent_bits);
    const int32_t parent_id = parent_record_id(parent_index);
    if (tag->parent_offset) {
        memcpy(static_cast<char*>(record) + tag->parent_offset, &parent_id, sizeof(parent_id));
    }
    if (tag->world_type == SCN_OBJECT && (flags1 & NODE_HIDDEN_FLAG)) {
        static_cast<c_object*>(record)->flags |= SCN_OBJ_HEADER_HIDDEN;
    }
    void* tracks = DIAG_CALLOC(1, tag->set_size, tag->set_tag);
    scn_add_node(tag->node_type, g_state.counter, parent_index, tracks, record);
    if (tag->becomes_current) set_current(record, tag->world_type);
    return SCN_OK;
}

static int on_pivot(SChunkIn& in, int) {
    if (g_state.parent_id != 0xB002 && g_state.parent_id != 0xB00B) return SCN_OK;
    c_vector pivot;
    if (!read_position(in, &pivot)) return SCN_ERR_CORRUPT;
    if (g_state.parent_id == 0xB00B) {
        c_particleobj* particle = static_cast<c_particleobj*>(current_of(SCN_PARTICLEOBJ));
        if (!particle) return SCN_ERR_CORRUPT;
        particle->pivot = pivot;
        vector_combine(&particle->origin, &pivot, 1.0f, -1.0f, &particle->origin);
        return SCN_OK;
    }
    c_object* object = current_object();
    if (!object) return SCN_ERR_CORRUPT;
    object->pivot = pivot;
    for (int32_t i = 0; i < object->numverts; i++) {
        c_vector& v = object->vertices[i].vert;
        v.x -= pivot.x;
        v.y -= pivot.y;
        v.z -= pivot.z;
    }
    return SCN_OK;
}

// Key values

static int read_vector_value(SChunkIn& in, t_key* key, int) {
    c_vector v;
    if (!read_position(in, &v)) return SCN_ERR_CORRUPT;
    key->val.f[0] = v.x;
    key->val.f[1] = v.y;
    key->val.f[2] = v.z;
    return SCN_OK;
}

static int read_float_value(SChunkIn& in, t_key* key, int) {
    return read_float(in, &key->val.f[0]) ? SCN_OK : SCN_ERR_CORRUPT;
}

static int read_rotation_value(SChunkIn& in, t_key* key, int) {
    float a[4];
    if (!read_floats(in, a, 4)) return SCN_ERR_CORRUPT;
    c_quat axis_angle = {a[0], a[1], a[2], a[3]};
    c_quat q;
    quat_from_axis_angle(&axis_angle, &q);
    quat_swap_yz(&q);
    g_state.running_angle = key->prev ? g_state.running_angle + a[0] : a[0];
    c_quat val = {g_state.running_angle, a[1], a[2], a[3]};
    quat_swap_yz(&val);
    key->val.f[0] = val.w;
    key->val.f[1] = val.x;
    key->val.f[2] = val.y;
    key->val.f[3] = val.z;
    if (!key->prev) quat_identity(&g_state.running_product);
    quat_multiply(&q, &g_state.running_product, &g_state.running_product);
    key->quat = g_state.running_product;
    return SCN_OK;
}

// The object driven by the node the track attaches to, when that is an object node.
static c_object* track_object() {
    k_NODE* node = scn_first_node(g_state.counter);
    return node && node->type == SCN_TRACK_OBJECT ? static_cast<c_object*>(node->record) : nullptr;
}

// A morph target must be an object that its id finds again and that has at least the
// vertices and faces of the morphing object, since the update reads them index by index.
static int read_morph_value(SChunkIn& in, t_key* key, int) {
    if (!read_name(in)) return SCN_ERR_CORRUPT;
    c_object* target = static_cast<c_object*>(find_record(SCN_OBJECT, g_state.name));
    if (!target) return SCN_ERR_UNDEFINED;
    w_NODE* by_id = nullptr;
    scn_find_id(target->id, &by_id);
    if (!by_id || by_id->record != target) return SCN_ERR_CORRUPT;
    const c_object* morphing = track_object();
    if (morphing && (target->numverts < morphing->numverts ||
                     target->numfaces < morphing->numfaces)) {
        return SCN_ERR_CORRUPT;
    }
    key->val.i[0] = target->id;
    return SCN_OK;
}

// Hidden for a negative value, visible for a positive one or not a number, and the running
// toggle (flipped at every key) for 0.
static void set_hide(t_key* key, float h) {
    g_state.hide_toggle ^= 1;
    if (h < 0.0f) {
        key->val.i[0] = 1;
    } else if (h == 0.0f) {
        key->val.i[0] = g_state.hide_toggle;
    } else {
        key->val.i[0] = 0;  // positive or not a number
    }
}

static int read_hide_value(SChunkIn& in, t_key* key, int) {
    float h;
    if (!read_float(in, &h)) return SCN_ERR_CORRUPT;
    set_hide(key, h);
    return SCN_OK;
}

// A hide key without a value toggles, as a value of 0 does.
static int read_bare_hide(SChunkIn&, t_key* key, int) {
    set_hide(key, 0.0f);
    return SCN_OK;
}

static const STrackKind g_track_kinds[] = {
    {KEY_POS, 12, read_vector_value, nullptr, kf_prepare_spline},
    {KEY_ROT, 16, read_rotation_value, nullptr, kf_prepare_rotation},
    {KEY_SCALE, 12, read_vector_value, nullptr, kf_prepare_spline},
    {KEY_FOV, 4, read_float_value, nullptr, kf_prepare_spline},
    {KEY_ROLL, 4, read_float_value, nullptr, kf_prepare_spline},
    {KEY_COLOR, 12, read_vector_value, nullptr, kf_prepare_spline},
    {KEY_MORPH, 1, read_morph_value, nullptr, nullptr},
    {KEY_HIDE, 4, read_hide_value, read_bare_hide, nullptr},
};

static const STrackKind* find_track_kind(int kind) {
    return find_row(g_track_kinds, &STrackKind::kind, kind);
}

// Frame and spline parameters for the set bits of the spline flags (bits 5 to 15 dropped).
static bool read_key_header(SChunkIn& in, t_key* key) {
    uint32_t frame;
    uint16_t spline;
    if (!read_u32(in, &frame) || !read_u16(in, &spline)) return false;
    key->frame = static_cast<float>(static_cast<int32_t>(frame));
    float* parameters[5] = {&key->tens, &key->cont, &key->bias, &key->easeto, &key->easefrom};
    for (int bit = 0; bit < 16; bit++) {
        if (!(spline & (1u << bit))) continue;
        float value;
        if (!read_float(in, &value)) return false;
        if (bit < 5) *parameters[bit] = value;
    }
    return true;
}

// True when `count` keys with values of `value_size` bytes fill the rest of the chunk exactly;
// the position is kept.
static bool keys_fill_chunk(SChunkIn& in, uint32_t count, int32_t value_size) {
    const int32_t start = in.file->Tell();
    bool fit = true;
    for (uint32_t i = 0; fit && i < count; i++) {
        t_key scratch;
        fit = read_key_header(in, &scratch) && remaining(in) >= value_size;
        if (fit) in.file->Seek(in.file->Tell() + value_size);
    }
    fit = fit && remaining(in) == 0;
    in.file->Seek(start);
    return fit;
}

static void append_key(t_track* track, t_key* key) {
    key->prev = track->current;
    if (track->current) {
        track->current->next = key;
    } else {
        track->keys = key;
    }
    track->current = key;
    track->frames = key->frame;
    track->numkeys++;
}

// Attaches the track to the node of the current counter; a track the node does not take, or
// that finds no node, is freed, and so is a track of the same kind it replaces.
static void attach_track(t_track* track, int kind) {
    k_NODE* node = scn_first_node(g_state.counter);
    t_track** slot = node ? scn_track_slot(node, kind) : nullptr;
    if (!slot) {
        scn_free_track(track);
        return;
    }
    t_track* replaced = *slot;
    scn_set_track(kind, g_state.counter, track);
    scn_free_track(replaced);
}

static int read_track_keys(SChunkIn& in, const STrackKind& kind, t_track* track) {
    uint16_t flags;
    uint8_t ignored[8];
    uint32_t count;
    if (!read_u16(in, &flags) || !read_bytes(in, ignored, 8) || !read_u32(in, &count)) {
        return SCN_ERR_CORRUPT;
    }
    if (!fits(in, count, 6 + (kind.read_bare ? 0 : kind.min_value_size))) return SCN_ERR_CORRUPT;
    track->flags = (flags & 3) == 3 ? SCN_PLAY_LOOP : (flags & 2) ? SCN_PLAY_REPEAT : SCN_PLAY_ONCE;
    // Keys without values only where keys with them do not make up the chunk.
    KeyValueReader read_value = kind.read_value;
    if (kind.read_bare && !keys_fill_chunk(in, count, kind.min_value_size) &&
        keys_fill_chunk(in, count, 0)) {
        read_value = kind.read_bare;
    }
    g_state.hide_toggle = 0;
    for (uint32_t i = 0; i < count; i++) {
        t_key* key = static_cast<t_key*>(DIAG_CALLOC(1, sizeof(t_key), "t_key"));
        key->prev = track->current;
        int result = read_key_header(in, key) ? read_value(in, key, kind.kind) : SCN_ERR_CORRUPT;
        if (result) {
            DIAG_FREE(key);
            return result;
        }
        append_key(track, key);
    }
    return SCN_OK;
}

// A track chunk of kind `arg`.
static int on_track(SChunkIn& in, int arg) {
    const STrackKind* kind = find_track_kind(arg);
    t_track* track = static_cast<t_track*>(DIAG_CALLOC(1, sizeof(t_track), "t_track"));
    int result = read_track_keys(in, *kind, track);
    if (result) {
        scn_free_track(track);
        return result;
    }
    if (kind->prepare) kind->prepare(track);  // a track of fewer than two keys stays as read
    attach_track(track, kind->kind);
    return SCN_OK;
}

static const SChunkEntry g_motion_table[] = {
    {0x4D4D, true, nullptr, 0},
    {0xB000, true, nullptr, 0},
    {0xB001, true, nullptr, 0},
    {0xB002, true, nullptr, 0},
    {0xB00B, true, nullptr, 0},
    {0xB008, false, on_frame_segment, 0},
    {0xB010, false, on_node_header, 0},
    {0xB011, false, on_record_name, 0},
    {0xB013, false, on_pivot, 0},
    {0xB020, false, on_track, KEY_POS},
    {0xB025, false, on_track, KEY_COLOR},
    {0xB021, false, on_track, KEY_ROT},
    {0xB022, false, on_track, KEY_SCALE},
    {0xB026, false, on_track, KEY_MORPH},
    {0xB029, false, on_track, KEY_HIDE},
    {0xB030, false, on_node_id, 0},
    {0xB003, true, nullptr, 0},
    {0xB004, true, nullptr, 0},
    {0xB005, true, nullptr, 0},
    {0xB006, true, nullptr, 0},
    {0xB007, true, nullptr, 0},
    {0xB023, false, on_track, KEY_FOV},
    {0xB024, false, on_track, KEY_ROLL},
};

// Chunk lists

static const SChunkEntry* find_entry(uint16_t id) {
    return find_row(g_state.table, g_state.table_size, &SChunkEntry::id, id);
}

// Reads the chunks from the current position up to `limit`, below the chunk `parent`.
static int read_chunk_list(binfile* file, int32_t limit, uint16_t parent) {
    if (++g_state.depth > MAX_DEPTH) return SCN_ERR_CORRUPT;
    g_state.parent_id = parent;
    int result = SCN_OK;
    while (result == SCN_OK) {
        const int32_t p = file->Tell();
        if (p >= limit) break;
        SChunkIn header = {file, limit};
        uint16_t id;
        uint32_t length;
        if (!read_u16(header, &id) || !read_u32(header, &length) || length < CHUNK_HEADER_SIZE ||
            length > static_cast<uint32_t>(limit - p)) {
            result = SCN_ERR_CORRUPT;
            break;
        }
        const int32_t end = p + static_cast<int32_t>(length);
        const SChunkEntry* entry = find_entry(id);
        if (entry) {
            SChunkIn in = {file, end};
            if (entry->handler) result = entry->handler(in, entry->arg);
            if (result == SCN_OK && entry->recurse) result = read_chunk_list(file, end, id);
            g_state.last_id = id;
        }
        file->Seek(end);
    }
    g_state.depth--;
    return result;
}

static int read_file(binfile* file, const SChunkEntry* table, size_t table_size,
                     int32_t counter) {
    memset(&g_state, 0, sizeof(g_state));
    if (!file) return SCN_ERR_NULLPTR;
    scn_current_scene(&g_state.scene);
    if (!g_state.scene) return SCN_ERR_NOTLOADED;
    g_state.table = table;
    g_state.table_size = table_size;
    g_state.counter = counter;
    file->Seek(VERSION_OFFSET);
    uint8_t version;
    if (file->Tell() != VERSION_OFFSET || !file->ReadAll(&version, 1)) return SCN_ERR_CORRUPT;
    if (version < MIN_VERSION) return SCN_ERR_VERSION;
    file->Seek(0);
    return read_chunk_list(file, file->Size(), 0);
}

int tes_read_world(binfile* file) {
    return read_file(file, g_world_table, sizeof(g_world_table) / sizeof(g_world_table[0]), 0);
}

int tes_read_motion(binfile* file) {
    return read_file(file, g_motion_table, sizeof(g_motion_table) / sizeof(g_motion_table[0]),
                     -1);
}
