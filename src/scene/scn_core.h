// scn_core: the scene library's records, lists, result codes, option flags and public
// operations. A scene is a world (meshes, cameras, lights, the ambient light, materials,
// particle emitters) plus a keyframer (a tree of animated nodes with their tracks). Every
// operation works on the active scene, except the loaders, which take the target explicitly.
// Needs scn_math (vectors, matrices, quaternions), the diagnostic allocator (every record is a
// zero-filled block with a tag) and a binfile (archive/binfile.h) to read from.
// Records are plain data; fields marked "renderer" are carried zero-filled for the scene
// preparation and the renderer, which own them.
#pragma once

#include <cstdint>

#include "scene/scn_math.h"

class binfile;
struct TEM_scene;
struct TAM_scene;

// Defines

// Result codes (0 = success); scn_error_text gives their texts.
enum {
    SCN_OK = 0,
    SCN_ERR_NOMEM = 1,         // "not enough memory"
    SCN_ERR_NOFILE = 2,        // "file not found"
    SCN_ERR_CORRUPT = 3,       // "corrupted file"
    SCN_ERR_VERSION = 4,       // "unsupported version"
    SCN_ERR_FORMAT = 5,        // "unsupported format"
    SCN_ERR_FRAME = 6,         // "invalid frame number"
    SCN_ERR_NAME = 7,          // "invalid object name"
    SCN_ERR_NOFRAMES = 8,      // "no frames in keyframer"
    SCN_ERR_NOTLOADED = 9,     // "scene not loaded"
    SCN_ERR_NULLPTR = 10,      // "null pointer assignment"
    SCN_ERR_PARAM = 11,        // "invalid parameter"
    SCN_ERR_SPLINE = 12,       // "less than 2 keys in spline"
    SCN_ERR_SINGULAR = 13,     // "cannot inverse singular matrix"
    SCN_ERR_BADID = 14,        // "bad object id"
    SCN_ERR_EXIST = 15,        // "object already exist"
    SCN_ERR_UNDEFINED = 256,   // "internal error"
};

// World node types (w_NODE::type).
enum {
    SCN_CAMERA = 1,
    SCN_LIGHT = 2,
    SCN_OBJECT = 4,
    SCN_MATERIAL = 8,
    SCN_AMBIENT = 16,
    SCN_PARTICLEOBJ = 32,
};

// Keyframer node types (k_NODE::type) and their track sets.
enum {
    SCN_TRACK_CAMERA = 1,        // t_camera
    SCN_TRACK_CAMERATGT = 2,     // t_cameratgt
    SCN_TRACK_LIGHT = 4,         // t_light
    SCN_TRACK_SPOTLIGHT = 8,     // t_spotlight
    SCN_TRACK_LIGHTTGT = 16,     // t_lighttgt
    SCN_TRACK_OBJECT = 32,       // t_object
    SCN_TRACK_AMBIENT = 64,      // t_ambient
    SCN_TRACK_PARTICLEOBJ = 128, // t_particleobj
};

// Track kinds (scn_set_track).
enum {
    KEY_POS = 1,    // c_vector
    KEY_ROT = 2,    // angle and axis, plus the absolute c_quat
    KEY_SCALE = 3,  // c_vector
    KEY_FOV = 4,    // float, degrees
    KEY_ROLL = 5,   // float, degrees
    KEY_COLOR = 6,  // c_vector
    KEY_MORPH = 7,  // int32 id of the target object
    KEY_HIDE = 8,   // int32, 1 = hidden
};

// Option flags (scn_startup).
enum {
    KF_HIERARCHY = 0x01,      // parent matrices apply to children
    KF_CALCNORM = 0x02,       // normals computed after a world load, rotated by the update
    KF_DOMORPH = 0x04,        // the transformation step interpolates morphing objects
    KF_TRANSFORM = 0x08,      // the update transforms all vertices and normals
    KF_SLERP = 0x10,          // rotations by slerp instead of the spline
    KF_MORPHNORMLERP = 0x20,  // morphing objects interpolate normals
    KF_MORPHNORMCALC = 0x40,  // morphing objects recompute normals
};

// File types of the read operations (low 8 bits select the reader).
enum { SCN_FILE_TES = 100 };

// c_object::flags
enum {
    SCN_OBJ_HIDDEN = 1,        // hidden at the current frame (hide track)
    SCN_OBJ_HEADER_HIDDEN = 2, // hidden by the motion's node header
    SCN_OBJ_DUMMY = 4,         // dummy: no geometry
    SCN_OBJ_MORPHING = 8,      // a morph is active at the current frame
};

// c_light::type
enum { SCN_LIGHT_OMNI = 1, SCN_LIGHT_SPOT = 2, SCN_LIGHT_HIDDEN = 8 };

// c_material::flags and flags2
enum {
    SCN_MAT_TWOSIDED = 1,
    SCN_MAT_SOFT = 2,
    SCN_MAT_WIREFRAME = 4,
    SCN_MAT_ADDITIVE = 8,
    SCN_MAT_FACEMAP = 16,
    SCN_MAT_FALLOFF_IN = 32,
};
enum { SCN_MAT2_ANIMATED = 1, SCN_MAT2_POLYOFFSET = 2 };

// t_track::flags
enum { SCN_PLAY_ONCE = 0, SCN_PLAY_REPEAT = 1, SCN_PLAY_LOOP = 2 };

// Types

struct c_material;
struct c_face;

// One vertex of a mesh.
struct c_vertex {
    c_vector vert;   // position in object space
    c_vector pvert;  // transformed by camera and object matrix at the current frame
    c_vector norm;   // unit normal in object space
    c_vector pnorm;  // normal in world orientation at the current frame
    // renderer
    float screen_x, screen_y;
    float const_light, dyn_light;
    float inv_z;
    int32_t visible;
};

// One texture-coordinate entry: as stored, then the renderer's converted copy.
struct c_uvw {
    c_vector uvw;
    c_vector converted;
};

// One colour-per-vertex entry: the stored colour and 1.0 minus each component.
struct c_cpv {
    c_vector color;
    c_vector inverse;
};

struct c_face {
    int32_t a, b, c;              // vertex indices
    int32_t ta, tb, tc;           // uvw indices
    int32_t col_a, col_b, col_c;  // cpv indices
    int32_t flags;                // edge visibility and wrap bits from the file
    int32_t material_id;          // 0 until assigned
    c_vertex *pa, *pb, *pc;
    c_uvw *pta, *ptb, *ptc;
    c_cpv *pcol_a, *pcol_b, *pcol_c;
    c_material* material;
    c_vector norm;   // unit face normal in object space
    c_vector pnorm;  // in world orientation at the current frame
    // renderer
    int32_t renderer_word;
    c_face* next_in_material;
};

struct c_morph {
    int32_t from;  // id of the source object
    int32_t to;    // id of the target object
    float alpha;   // 0 = source, 1 = target
};

// A mesh or a dummy (tags "c_object", "c_object_dummy").
struct c_object {
    char* name;
    int32_t id;
    int32_t parent;  // id of the parent record, -1 none
    int32_t flags;   // OBJ_*
    int32_t numverts;
    int32_t numuvw;
    int32_t numcpv;
    int32_t numfaces;
    c_vertex* vertices;  // numverts entries
    c_uvw* uvw;          // max(numuvw, 1) entries when the file has a list, else none
    c_cpv* cpv;          // max(numcpv, 1) entries when the file has a list, else none
    c_face* faces;       // numfaces entries
    c_vector pivot;      // from the motion, already subtracted from the vertices
    c_vector translate;
    c_vector scale;
    c_vector bbox_min, bbox_max;              // object space
    c_vector world_bbox_min, world_bbox_max;  // corners transformed by matrix
    c_quat rotation;
    c_morph morph;
    c_matrix matrix;  // object to world at the current frame
};

struct c_camera {
    char* name;
    int32_t id;
    int32_t parent;         // record the camera node is linked to, -1 none
    int32_t target_parent;  // record the target node is linked to
    c_vector position;
    c_vector target;
    float fov;   // horizontal, degrees
    float roll;  // degrees
    float width, height;  // viewport in pixels, set by the user
    float aspect;         // height / width, set by the user
    float persp_x, persp_y;
    int32_t manual;  // non-zero: the keyframer leaves position, target, fov and roll alone
    c_matrix matrix; // world to camera
};

// Flare size of a light: pixels as integers and as floats.
struct c_flare_size {
    int32_t width, height;
    float fwidth, fheight;
};

struct c_light {
    char* name;
    int32_t id;
    int32_t parent;
    int32_t target_parent;
    int32_t type;  // SCN_LIGHT_OMNI or SCN_LIGHT_SPOT, plus SCN_LIGHT_HIDDEN while hidden
    c_vector position;
    // renderer
    c_vector view_pos;
    c_vector target;
    // renderer
    float screen_x, screen_y;
    int32_t flare_visible;
    int32_t lit;
    float depth;
    c_flare_size flare_size;
    uint32_t flare_texture;
    c_material* light_material;
    float roll;     // degrees
    float hotspot;  // degrees
    float falloff;  // degrees
    float inner_range;
    float outer_range;
    c_vector color;
};

// The ambient light, always named "$AMBIENT$".
struct c_ambient {
    char* name;
    int32_t id;
    c_vector color;
};

// Per-map texture state of the renderer.
struct TextureRuntime {
    uint32_t texture_name;
    int32_t width, height;
    int32_t bits_per_pixel;
    int32_t animated;
    int32_t last_frame;
    int32_t current_frame;
    int32_t countdown;
    int32_t period;
    uint32_t frame_names[100];
};

// One map of a material.
struct c_map {
    char* file;      // none when the material has no such map
    int32_t tiling;  // 16-bit tiling flags from the file
    float u_offset, v_offset;
    float u_scale, v_scale;  // 1.0 at creation
    float angle;
    c_matrix matrix;     // identity at creation
    int32_t has_matrix;  // non-zero when matrix applies
    float amount;        // 0.0 to 1.0
    TextureRuntime runtime;  // renderer
};

struct c_material {
    char* name;
    int32_t id;
    uint32_t shading;  // high byte colour source, low byte drawing mode
    uint8_t flags;     // MAT_*
    uint8_t flags2;    // MAT2_*
    c_vector ambient, diffuse, specular;
    uint32_t shade_table[64];  // packed 0x00RRGGBB
    uint32_t color2, color3;
    float shininess, shin_strength, transparency, trans_falloff, refl_blur, self_illum;
    float offset_factor, offset_units;  // valid with SCN_MAT2_POLYOFFSET
    c_face* face_list;                  // renderer
    c_map texture, bump, reflection;
    int32_t blend;  // 0 none, 2 constant transparency, 4 alpha channel
    uint32_t renderer[2];
};

struct c_particleobj {
    char* name;
    int32_t id;
    int32_t parent;
    int32_t flags;  // bit 0: hidden at the current frame
    c_vector origin;
    c_vector direction;
    int32_t system;          // definition index, -1 until bound
    char system_name[33];    // 32 bytes from the file, always terminated
    int32_t delay;
    uint32_t param1, param2, param3, param4;
    uint8_t rgba[4];
    void* instance;             // the particle instance, none until bound
    c_vector* instance_position;   // address of that instance's position (set with instance)
    c_vector* instance_direction;  // address of that instance's direction
    c_vector world_position;
    c_vector world_direction;
    c_vector pivot;
    c_vector translate, scale;
    c_quat rotation;
    c_matrix matrix;  // rotation times scale
};

// World list entry (file order).
struct w_NODE {
    uint32_t type;  // SCN_CAMERA ... SCN_PARTICLEOBJ
    void* record;
    w_NODE* next;
    w_NODE* prev;
};

// A key value: a vector in f[0..2], a float in f[0], an int32 in i[0], or for rotation keys
// the running angle in f[0] and the axis in f[1..3].
union t_keyval {
    float f[4];
    int32_t i[4];
};

struct t_key {
    float frame;
    float tens, bias, cont, easeto, easefrom;
    t_keyval val;
    float dd[4];  // incoming tangent
    float ds[4];  // outgoing tangent
    c_quat qa, qb;  // inner quadrangle points of rotation keys
    c_quat quat;    // absolute rotation of rotation keys
    t_key* next;
    t_key* prev;
};

struct t_track {
    int32_t flags;    // SCN_PLAY_ONCE, SCN_PLAY_REPEAT, SCN_PLAY_LOOP
    int32_t numkeys;
    float frames;     // frame of the last key
    t_key* keys;      // first key
    t_key* current;   // last key appended, then the key of the latest evaluation
};

// Track sets, one per keyframer node type; an absent track is none.
struct t_camera { t_track *position, *fov, *roll; };
struct t_cameratgt { t_track* position; };
struct t_light { t_track *position, *color, *hide; };
struct t_spotlight { t_track *position, *color, *roll, *hide; };
struct t_lighttgt { t_track* position; };
struct t_object { t_track *position, *scale, *rotation, *morph, *hide; };
struct t_ambient { t_track* color; };
struct t_particleobj { t_track *position, *scale, *rotation, *hide; };

// Keyframer list entry, also a node of the hierarchy.
struct k_NODE {
    uint32_t type;  // SCN_TRACK_*
    int32_t id;
    void* tracks;   // the track set of the type
    void* record;   // the world record the tracks drive
    k_NODE* parent;
    k_NODE* child;
    k_NODE* brother;
    k_NODE* next;
    k_NODE* prev;
};

struct c_scene {
    float frame_start;
    float frame_end;
    float frame;
    w_NODE *world, *world_tail;
    k_NODE *keyframer, *keyframer_tail;
    // renderer tables, owned by the scene preparation and the renderer
    void* face_sort_table;
    void* ptr_face_sort_table;
    void* object_sort_table;
    int32_t object_sort_count;
    int32_t object_sort_first_transparent;
    c_vertex** DynamicGouraudTable;
    int32_t dynamic_gouraud_count;
    int32_t animated_texture_count;
    c_map** AnimatedTextureTable;
    TEM_scene* tem;
    TAM_scene* tam;
};

// Functions

// Module state. Active scene and camera become none; the option flags (KF_*) are stored.
// Returns 0.
int scn_startup(int flags);
// Active scene becomes none, flags 0. Returns 0.
int scn_shutdown();
// The option flags stored by scn_startup.
int scn_flags();
// Text of a result code 1..15; "internal error" for any other code (SCN_ERR_UNDEFINED and 0
// included).
const char* scn_error_text(int code);

// Allocates a zero-filled scene into *scene; 1 when that fails, 10 for a null out pointer.
int scn_new_scene(c_scene** scene);

// Loads the world of `scene` from `file` (type SCN_FILE_TES; any other low byte reads nothing
// and succeeds). The scene's lists and frames are cleared first (earlier contents are not
// freed). Computes bounding boxes, and normals with KF_CALCNORM. On failure the partly read
// world is released and the result code returned; the active scene is unchanged either way.
int scn_read_world(binfile* file, c_scene* scene, int type);
// Loads the motion of `scene` from the same file; 9 when the scene has no world. On success goes
// to frame 0 (result ignored) and animates once. On failure the motion read so far is released.
// The active scene is unchanged either way.
int scn_read_motion(binfile* file, c_scene* scene, int type);
// Frees every world record with its owned data and every w_NODE and empties the list;
// 10 for a null scene or an empty world.
int scn_release_world(c_scene* scene);
// Frees every node's tracks with their keys, the track sets and the nodes and empties the list;
// 10 for a null scene or an empty keyframer.
int scn_release_motion(c_scene* scene);

// The scene becomes active; 10 for none.
int scn_use_scene(c_scene* scene);
// The camera becomes active (the transformation step projects through it); 10 for none.
int scn_use_camera(c_camera* camera);
// The active scene or camera (none possible) into *out; 10 for a null out pointer.
int scn_current_scene(c_scene** out);
int scn_current_camera(c_camera** out);

// Keyframer entry points (implemented with the keyframer):
// 9 without an active scene or with an empty keyframer, 8 when end equals start; otherwise
// stores the range.
int scn_frame_range(float* start, float* end);
// 9 and 8 as above; 6 when frame < frame_start or frame is not below frame_end (not a
// number included); otherwise sets the active scene's current frame.
int scn_goto_frame(float frame);
// 9 without an active scene or with an empty world or keyframer; otherwise evaluates every
// track at the current frame and updates the world records. Returns 0.
int scn_animate();

// First world node (of any type) whose record name equals `name` (case-sensitive) into *node,
// none when absent; a dummy without a name is never found. 9 without an active scene or with
// an empty world, otherwise 0 (callers test the node).
int scn_find_name(const char* name, w_NODE** node);
// As scn_find_name, comparing the record id.
int scn_find_id(int32_t id, w_NODE** node);
// Appends a world node of `type` for `record` to the active scene; 9 without one.
int scn_add_world(uint32_t type, void* record);
// Appends a keyframer node to the active scene and links it below every node whose id equals
// parent_id (unless -1); 9 without an active scene.
int scn_add_node(uint32_t type, int32_t id, int32_t parent_id, void* tracks, void* record);
// Stores `track` of `kind` in the first node with `node_id` by the attachment table;
// combinations outside the table are ignored (0). 9 without an active scene or keyframer,
// 256 when no node has that id.
int scn_set_track(int kind, int32_t node_id, t_track* track);

// Record helpers shared by the readers and the keyframer.
// Name and id of a world record of world type `type` (none / 0 for an unknown type).
const char* scn_record_name(uint32_t type, const void* record);
// The record's name field itself, for replacing the name; none for an unknown type.
char** scn_record_name_field(uint32_t type, void* record);
int32_t scn_record_id(uint32_t type, const void* record);
// World type of the record a keyframer node of `node_type` drives (0 for an unknown type).
uint32_t scn_node_world_type(uint32_t node_type);
// The first keyframer node of the active scene with `id`; none when there is none (or no
// active scene).
k_NODE* scn_first_node(int32_t id);
// The slot of `node`'s track set that a track of `kind` attaches to, or none when the table
// has no such combination.
t_track** scn_track_slot(k_NODE* node, int kind);
// A heap copy of `text` (tag "strcopy()").
char* scn_strcopy(const char* text);
// Frees a track with all its keys; none is ignored.
void scn_free_track(t_track* track);
