// scn_core: module state (active scene, active camera, option flags), the world and keyframer
// lists, loading with its post-processing (bounding boxes, normals) and release of scenes.
// Needs the diagnostic allocator, scn_math, the TES reader (scn_filetes) and the keyframer
// (scn_goto_frame, scn_animate).

#include "scene/scn_core.h"

#include <cstddef>
#include <cstring>

#include "base/diagalloc.h"
#include "scene/scn_filetes.h"
#include "scene/scn_table.h"

// Types

// Readers of one file type.
struct SReaderEntry {
    int type;
    // Called with the target scene already active, since the file is the sole argument. A result
    // other than SCN_OK makes the caller release what was read so far.
    int (*read_world)(binfile* file);
    int (*read_motion)(binfile* file);
};

// Where a world record of one type keeps its name and id, and the further heap blocks it owns
// (freed with the record).
struct SRecordKind {
    uint32_t type;
    // Byte offsets rather than member pointers, so one routine can reach the name, id and owned
    // blocks of unrelated record structs through a void pointer.
    size_t name;
    size_t id;
    int owned_count;
    // Offsets of pointer fields; the first owned_count entries count and the rest stay zero. A new
    // heap field in a record needs an entry here, or release_record will not free it.
    size_t owned[4];
};

// Track set size and the slot of every track kind (index into the set's pointer row, -1 for a
// kind the node type does not take), by keyframer node type.
struct STrackSetEntry {
    uint32_t node_type;
    uint32_t world_type;
    // In bytes. scn_release_motion divides it by the size of a pointer to get the number of
    // tracks, so a track set must consist of t_track pointers and nothing else.
    size_t set_size;
    // The numbers follow the member order of the t_ structs: t_object is position, scale,
    // rotation, morph, hide, so KEY_ROT (2) maps to slot 2 and KEY_SCALE (3) to slot 1. Reordering
    // a struct means changing its row.
    int slot[9];  // by KEY_* (index 0 unused)
};

// Globals

static c_scene* g_scene = nullptr;
static c_camera* g_camera = nullptr;
static int g_flags = 0;

// Indexed directly by result code, so the order must match the SCN_ERR values. Entry 0 is not
// handed out; it keeps index and code equal.
static const char* const g_error_texts[] = {
    "",
    "not enough memory",
    "file not found",
    "corrupted file",
    "unsupported version",
    "unsupported format",
    "invalid frame number",
    "invalid object name",
    "no frames in keyframer",
    "scene not loaded",
    "null pointer assignment",
    "invalid parameter",
    "less than 2 keys in spline",
    "cannot inverse singular matrix",
    "bad object id",
    "object already exist",
};

static const SReaderEntry g_readers[] = {
    {SCN_FILE_TES, tes_read_world, tes_read_motion},
};

// The maps are embedded in c_material, so the offset of a file name is the offset of the map plus
// that of the field inside it. The pointers inside c_face are not listed because the face does not
// own what they point to.
static const SRecordKind g_record_kinds[] = {
    {SCN_CAMERA, offsetof(c_camera, name), offsetof(c_camera, id), 0, {}},
    {SCN_LIGHT, offsetof(c_light, name), offsetof(c_light, id), 0, {}},
    {SCN_OBJECT, offsetof(c_object, name), offsetof(c_object, id), 4,
     {offsetof(c_object, vertices), offsetof(c_object, uvw), offsetof(c_object, cpv),
      offsetof(c_object, faces)}},
    {SCN_MATERIAL, offsetof(c_material, name), offsetof(c_material, id), 3,
     {offsetof(c_material, texture) + offsetof(c_map, file),
      offsetof(c_material, bump) + offsetof(c_map, file),
      offsetof(c_material, reflection) + offsetof(c_map, file)}},
    {SCN_AMBIENT, offsetof(c_ambient, name), offsetof(c_ambient, id), 0, {}},
    {SCN_PARTICLEOBJ, offsetof(c_particleobj, name), offsetof(c_particleobj, id), 0, {}},
};

//                     POS ROT SCALE FOV ROLL COLOR MORPH HIDE
static const STrackSetEntry g_track_sets[] = {
    {SCN_TRACK_CAMERA, SCN_CAMERA, sizeof(t_camera), {-1, 0, -1, -1, 1, 2, -1, -1, -1}},
    {SCN_TRACK_CAMERATGT, SCN_CAMERA, sizeof(t_cameratgt), {-1, 0, -1, -1, -1, -1, -1, -1, -1}},
    {SCN_TRACK_LIGHT, SCN_LIGHT, sizeof(t_light), {-1, 0, -1, -1, -1, -1, 1, -1, 2}},
    {SCN_TRACK_SPOTLIGHT, SCN_LIGHT, sizeof(t_spotlight), {-1, 0, -1, -1, -1, 2, 1, -1, 3}},
    {SCN_TRACK_LIGHTTGT, SCN_LIGHT, sizeof(t_lighttgt), {-1, 0, -1, -1, -1, -1, -1, -1, -1}},
    {SCN_TRACK_OBJECT, SCN_OBJECT, sizeof(t_object), {-1, 0, 2, 1, -1, -1, -1, 3, 4}},
    {SCN_TRACK_AMBIENT, SCN_AMBIENT, sizeof(t_ambient), {-1, -1, -1, -1, -1, -1, 0, -1, -1}},
    {SCN_TRACK_PARTICLEOBJ, SCN_PARTICLEOBJ, sizeof(t_particleobj),
     {-1, 0, 2, 1, -1, -1, -1, -1, 3}},
};

// Functions

static const SReaderEntry* find_reader(int type) {
    // Higher bits of the type are ignored: 356 (0x164) masks to 100 and selects the TES reader
    // just as 100 does.
    return find_row(g_readers, &SReaderEntry::type, type & 0xFF);
}

static const STrackSetEntry* find_track_set(uint32_t node_type) {
    return find_row(g_track_sets, &STrackSetEntry::node_type, node_type);
}

static const SRecordKind* find_record_kind(uint32_t type) {
    return find_row(g_record_kinds, &SRecordKind::type, type);
}

// The field at byte `offset` of a record.
template <typename T>
static T* record_field(const void* record, size_t offset) {
    // T must be the real type of the field at that offset; nothing checks it. The const is cast
    // away so that read-only lookups and the release code can share this helper.
    return reinterpret_cast<T*>(static_cast<char*>(const_cast<void*>(record)) + offset);
}

// Frees the name, the owned blocks and the record itself; a record of no known type is left.
static void release_record(uint32_t type, void* record) {
    const SRecordKind* kind = find_record_kind(type);
    if (!kind) return;
    // The record goes last, because the name and the owned pointers are read out of its memory.
    DIAG_FREE(*record_field<char*>(record, kind->name));
    for (int i = 0; i < kind->owned_count; i++) {
        DIAG_FREE(*record_field<void*>(record, kind->owned[i]));
    }
    DIAG_FREE(record);
}

// Nothing is freed here: the module holds plain pointers to the active scene and camera, and their
// memory stays with whoever allocated them.
int scn_startup(int flags) {
    g_scene = nullptr;
    g_camera = nullptr;
    g_flags = flags;
    return SCN_OK;
}

int scn_shutdown() {
    g_scene = nullptr;
    g_flags = 0;
    return SCN_OK;
}

int scn_flags() { return g_flags; }

const char* scn_error_text(int code) {
    const int count = static_cast<int>(sizeof(g_error_texts) / sizeof(g_error_texts[0]));
    if (code < 1 || code >= count) return "internal error";
    return g_error_texts[code];
}

int scn_new_scene(c_scene** scene) {
    if (!scene) return SCN_ERR_NULLPTR;
    *scene = static_cast<c_scene*>(DIAG_CALLOC(1, sizeof(c_scene), "allokacja c_scene"));
    return *scene ? SCN_OK : SCN_ERR_NOMEM;
}

char* scn_strcopy(const char* text) {
    size_t length = strlen(text);
    // One byte more than the length, so the copy below takes the terminator along. The text must
    // not be null. The copy suits a record's name field, which release_record gives back to the
    // same allocator.
    char* copy = static_cast<char*>(DIAG_MALLOC(length + 1, "strcopy()"));
    memcpy(copy, text, length + 1);
    return copy;
}

// A name stored through this pointer must be a heap block of the diagnostic allocator, since
// release_record frees it with the record.
char** scn_record_name_field(uint32_t type, void* record) {
    const SRecordKind* kind = find_record_kind(type);
    return kind ? record_field<char*>(record, kind->name) : nullptr;
}

const char* scn_record_name(uint32_t type, const void* record) {
    const SRecordKind* kind = find_record_kind(type);
    return kind ? *record_field<char*>(record, kind->name) : nullptr;
}

int32_t scn_record_id(uint32_t type, const void* record) {
    const SRecordKind* kind = find_record_kind(type);
    return kind ? *record_field<int32_t>(record, kind->id) : 0;
}

uint32_t scn_node_world_type(uint32_t node_type) {
    const STrackSetEntry* set = find_track_set(node_type);
    return set ? set->world_type : 0;
}

t_track** scn_track_slot(k_NODE* node, int kind) {
    const STrackSetEntry* set = find_track_set(node->type);
    // The range test on kind has to come before the table lookup, because slot has nine entries, 0
    // to 8. A missing track set also ends here, before the pointer arithmetic below.
    if (!set || !node->tracks || kind < KEY_POS || kind > KEY_HIDE || set->slot[kind] < 0) {
        return nullptr;
    }
    // The set is treated as a plain row of track pointers. For a SCN_TRACK_LIGHT node, KEY_HIDE
    // gives slot 2, which is the hide member of t_light.
    return static_cast<t_track**>(node->tracks) + set->slot[kind];
}

void scn_free_track(t_track* track) {
    if (!track) return;
    t_key* key = track->keys;
    while (key) {
        // The link is read before the key is freed. The track's current pointer needs no freeing
        // of its own, as it refers to a key of this same list.
        t_key* next = key->next;
        DIAG_FREE(key);
        key = next;
    }
    DIAG_FREE(track);
}

// A dummy whose instance name never arrived has an empty name and cannot be looked up.
static bool is_nameless_dummy(const w_NODE* node) {
    if (node->type != SCN_OBJECT) return false;
    const c_object* object = static_cast<const c_object*>(node->record);
    return (object->flags & SCN_OBJ_DUMMY) && (!object->name || !object->name[0]);
}

int scn_find_name(const char* name, w_NODE** node) {
    // On this path *node is left unwritten, so callers must check the result code before they look
    // at the node.
    if (!g_scene || !g_scene->world) return SCN_ERR_NOTLOADED;
    w_NODE* walk = g_scene->world;
    for (; walk; walk = walk->next) {
        const char* record_name = scn_record_name(walk->type, walk->record);
        // Records of unknown type give a null name and must be skipped before strcmp. With
        // duplicate names, the record added first wins.
        if (record_name && !is_nameless_dummy(walk) && strcmp(record_name, name) == 0) break;
    }
    *node = walk;
    return SCN_OK;
}

int scn_find_id(int32_t id, w_NODE** node) {
    if (!g_scene || !g_scene->world) return SCN_ERR_NOTLOADED;
    w_NODE* walk = g_scene->world;
    while (walk && scn_record_id(walk->type, walk->record) != id) walk = walk->next;
    *node = walk;
    return SCN_OK;
}

// Appends `node` to the doubly linked list of `head` and `tail` (world or keyframer).
template <typename Node>
static void append_node(Node* node, Node** head, Node** tail) {
    // The next link is not set here: new nodes come zero-filled, which ends the list. Head is
    // written when tail is null, so the two must be cleared together.
    node->prev = *tail;
    if (*tail) {
        (*tail)->next = node;
    } else {
        *head = node;
    }
    *tail = node;
}

// The scene takes over the record: scn_release_world frees it by the layout of `type`, so the type
// must match the struct and the record must come from the diagnostic allocator.
int scn_add_world(uint32_t type, void* record) {
    if (!g_scene) return SCN_ERR_NOTLOADED;
    w_NODE* node = static_cast<w_NODE*>(DIAG_CALLOC(1, sizeof(w_NODE), "w_NODE"));
    node->type = type;
    node->record = record;
    append_node(node, &g_scene->world, &g_scene->world_tail);
    return SCN_OK;
}

// The node takes over the track set, which scn_release_motion frees with its tracks. The world
// record is merely referred to and stays owned by the world list.
int scn_add_node(uint32_t type, int32_t id, int32_t parent_id, void* tracks, void* record) {
    if (!g_scene) return SCN_ERR_NOTLOADED;
    k_NODE* node = static_cast<k_NODE*>(DIAG_CALLOC(1, sizeof(k_NODE), "k_NODE"));
    node->type = type;
    node->id = id;
    node->tracks = tracks;
    node->record = record;
    append_node(node, &g_scene->keyframer, &g_scene->keyframer_tail);
    // The search below sees the nodes added so far, so a parent has to be added before its
    // children; otherwise the child stays a root.
    if (parent_id == -1) return SCN_OK;
    // Linked below every node of that id; the last one scanned stays the parent.
    for (k_NODE* walk = g_scene->keyframer; walk; walk = walk->next) {
        if (walk->id != parent_id) continue;
        node->parent = walk;
        // Children are pushed at the front: adding A and then B below P leaves P->child at B and
        // B->brother at A, the reverse of the order they were added in.
        node->brother = walk->child;
        walk->child = node;
    }
    return SCN_OK;
}

k_NODE* scn_first_node(int32_t id) {
    k_NODE* node = g_scene ? g_scene->keyframer : nullptr;
    while (node && node->id != id) node = node->next;
    return node;
}

int scn_set_track(int kind, int32_t node_id, t_track* track) {
    if (!g_scene || !g_scene->keyframer) return SCN_ERR_NOTLOADED;
    k_NODE* node = scn_first_node(node_id);
    if (!node) return SCN_ERR_UNDEFINED;
    t_track** slot = scn_track_slot(node, kind);
    // Without a slot for this kind, the track is not attached and the call still reports success,
    // so the scene will not free that track.
    if (slot) *slot = track;
    return SCN_OK;
}

int scn_use_scene(c_scene* scene) {
    if (!scene) return SCN_ERR_NULLPTR;
    g_scene = scene;
    return SCN_OK;
}

int scn_use_camera(c_camera* camera) {
    if (!camera) return SCN_ERR_NULLPTR;
    g_camera = camera;
    return SCN_OK;
}

int scn_current_scene(c_scene** out) {
    if (!out) return SCN_ERR_NULLPTR;
    *out = g_scene;
    return SCN_OK;
}

int scn_current_camera(c_camera** out) {
    if (!out) return SCN_ERR_NULLPTR;
    *out = g_camera;
    return SCN_OK;
}

// Keyframer nodes keep pointers to the records freed here, so the motion must not be evaluated
// after this. scn_release_motion does not follow those pointers and works before or after.
int scn_release_world(c_scene* scene) {
    if (!scene || !scene->world) return SCN_ERR_NULLPTR;
    w_NODE* node = scene->world;
    while (node) {
        w_NODE* next = node->next;
        release_record(node->type, node->record);
        DIAG_FREE(node);
        node = next;
    }
    scene->world = scene->world_tail = nullptr;
    return SCN_OK;
}

int scn_release_motion(c_scene* scene) {
    if (!scene || !scene->keyframer) return SCN_ERR_NULLPTR;
    k_NODE* node = scene->keyframer;
    while (node) {
        k_NODE* next = node->next;
        const STrackSetEntry* set = find_track_set(node->type);
        t_track** tracks = static_cast<t_track**>(node->tracks);
        // On any pointer size this yields the number of members, 5 for t_object. It is 0 for an
        // unknown node type or a missing set, and then no tracks are walked.
        size_t count = set && tracks ? set->set_size / sizeof(t_track*) : 0;
        for (size_t i = 0; i < count; i++) scn_free_track(tracks[i]);
        DIAG_FREE(node->tracks);
        // Each node is on the next list exactly once, so this walk frees the whole tree without
        // following the parent, child and brother links.
        DIAG_FREE(node);
        node = next;
    }
    scene->keyframer = scene->keyframer_tail = nullptr;
    return SCN_OK;
}

// Object-space box of the vertex positions; zero without vertices.
static void compute_bbox(c_object* object) {
    object->bbox_min = object->bbox_max = c_vector{0.0f, 0.0f, 0.0f};
    if (object->numverts <= 0) return;
    // Starting from a real vertex keeps the origin out of the box: x values 5, 9 and 7 give 5 to
    // 9, where a start at zero would give 0 to 9.
    object->bbox_min = object->bbox_max = object->vertices[0].vert;
    for (int32_t i = 1; i < object->numverts; i++) {
        const c_vector& v = object->vertices[i].vert;
        if (v.x < object->bbox_min.x) object->bbox_min.x = v.x;
        if (v.y < object->bbox_min.y) object->bbox_min.y = v.y;
        if (v.z < object->bbox_min.z) object->bbox_min.z = v.z;
        if (v.x > object->bbox_max.x) object->bbox_max.x = v.x;
        if (v.y > object->bbox_max.y) object->bbox_max.y = v.y;
        if (v.z > object->bbox_max.z) object->bbox_max.z = v.z;
    }
}

// Face normals, then vertex normals as the normalised mean of the normals of the faces using
// each vertex. Faces are summed per vertex in face order, as a scan of all faces per vertex
// would, in one pass.
static void compute_normals(c_object* object) {
    // Number of faces added to each vertex. At least one entry is requested, so an object without
    // vertices does not ask for an empty block.
    int32_t* counts = static_cast<int32_t*>(
        DIAG_CALLOC(object->numverts > 0 ? object->numverts : 1, sizeof(int32_t), "normal counts"));
    // The normals serve as running sums in the face loop, so whatever they held must be cleared
    // first.
    for (int32_t i = 0; i < object->numverts; i++) object->vertices[i].norm = c_vector{0, 0, 0};
    for (int32_t j = 0; j < object->numfaces; j++) {
        c_face& face = object->faces[j];
        c_vector e1, e2;
        // The edges come from the corner pointers while the sums below use the corner indices, so
        // both must be set and agree before this runs. Swapping two corners of a face flips its
        // normal.
        vector_combine(&face.pa->vert, &face.pb->vert, 1.0f, -1.0f, &e1);
        vector_combine(&face.pb->vert, &face.pc->vert, 1.0f, -1.0f, &e2);
        vector_cross(&e1, &e2, &face.norm);
        vector_normalize(&face.norm, &face.norm);
        const int32_t corners[3] = {face.a, face.b, face.c};
        for (int k = 0; k < 3; k++) {
            // Corners 7, 7, 9 add the face to vertex 7 once and to vertex 9 once; without the
            // test, vertex 7 would be counted twice.
            if ((k > 0 && corners[k] == corners[0]) || (k > 1 && corners[k] == corners[1])) {
                continue;  // a face counts once per vertex
            }
            c_vector& sum = object->vertices[corners[k]].norm;
            sum.x += face.norm.x;
            sum.y += face.norm.y;
            sum.z += face.norm.z;
            counts[corners[k]]++;
        }
    }
    for (int32_t i = 0; i < object->numverts; i++) {
        c_vector& norm = object->vertices[i].norm;
        // A vertex that no face uses keeps its zero normal, and the division below is not reached
        // with a count of zero.
        if (counts[i] == 0) continue;
        // Face normals were normalised before summing, so large and small faces weigh the same.
        // Normals (0,0,1) and (1,0,0) sum to (1,0,1), average to (0.5,0,0.5) and normalise to
        // about (0.707,0,0.707).
        float k = 1.0f / static_cast<float>(counts[i]);
        norm.x *= k;
        norm.y *= k;
        norm.z *= k;
        vector_normalize(&norm, &norm);
    }
    DIAG_FREE(counts);
}

static void finish_world(c_scene* scene) {
    for (w_NODE* node = scene->world; node; node = node->next) {
        if (node->type != SCN_OBJECT) continue;
        c_object* object = static_cast<c_object*>(node->record);
        compute_bbox(object);
        // Without the flag the normals stay as the reader left them; the bounding box does not
        // depend on any flag.
        if (g_flags & KF_CALCNORM) compute_normals(object);
    }
}

int scn_read_world(binfile* file, c_scene* scene, int type) {
    if (!scene) return SCN_ERR_NULLPTR;
    c_scene* remembered = g_scene;
    scene->frame_start = scene->frame_end = scene->frame = 0.0f;
    scene->world = scene->world_tail = nullptr;
    scene->keyframer = scene->keyframer_tail = nullptr;
    // scn_add_world appends to the active scene, so the target must be active while the reader
    // runs. The previous one is put back on both ways out.
    g_scene = scene;
    const SReaderEntry* reader = find_reader(type);
    int result = reader ? reader->read_world(file) : SCN_OK;
    if (result != SCN_OK) {
        g_scene = remembered;
        // Works on the scene passed in, so it can follow the switch back. If the reader failed
        // before adding a record, this returns an error code that is ignored, and the reader's own
        // code is reported.
        scn_release_world(scene);
        return result;
    }
    finish_world(scene);
    g_scene = remembered;
    return SCN_OK;
}

int scn_read_motion(binfile* file, c_scene* scene, int type) {
    if (!scene) return SCN_ERR_NULLPTR;
    if (!scene->world) return SCN_ERR_NOTLOADED;
    c_scene* remembered = g_scene;
    g_scene = scene;
    const SReaderEntry* reader = find_reader(type);
    int result = reader ? reader->read_motion(file) : SCN_OK;
    if (result != SCN_OK) {
        g_scene = remembered;
        // Just the motion is dropped; the world loaded earlier stays in the scene.
        scn_release_motion(scene);
        return result;
    }
    // Both calls act on the active scene, so they must come before the previous scene is restored.
    // The frame is set first because scn_animate evaluates the tracks at the current frame, which
    // brings the world records to their starting pose.
    scn_goto_frame(0.0f);
    scn_animate();
    g_scene = remembered;
    return SCN_OK;
}
