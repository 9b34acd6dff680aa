// Test scenes for the keyframer, TAM and TEM tests, built in memory from the library's records
// and list operations, so the library frees them as it frees a loaded scene.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/diagalloc.h"
#include "scene/scn_core.h"
#include "scene/scn_keyframer.h"

namespace anim_test {

// One key as the tests write it: frame, up to four value floats, and the spline parameters.
struct Key {
    float frame;
    float v[4];
    float tens = 0, cont = 0, bias = 0, easeto = 0, easefrom = 0;
};

inline t_key* AppendKey(t_track* track, float frame) {
    t_key* key = static_cast<t_key*>(DIAG_CALLOC(1, sizeof(t_key), "t_key"));
    key->frame = frame;
    key->prev = track->current;
    if (track->current != nullptr)
        track->current->next = key;
    else
        track->keys = key;
    track->current = key;
    track->frames = frame;
    track->numkeys++;
    return key;
}

inline t_track* NewTrack(int flags) {
    t_track* track = static_cast<t_track*>(DIAG_CALLOC(1, sizeof(t_track), "t_track"));
    track->flags = flags;
    return track;
}

// A value track (position, scale, colour, fov, roll), prepared as the reader does.
inline t_track* ValueTrack(std::initializer_list<Key> keys, int flags = SCN_PLAY_ONCE) {
    t_track* track = NewTrack(flags);
    for (const Key& k : keys) {
        t_key* key = AppendKey(track, k.frame);
        for (int c = 0; c < 4; c++) key->val.f[c] = k.v[c];
        key->tens = k.tens;
        key->cont = k.cont;
        key->bias = k.bias;
        key->easeto = k.easeto;
        key->easefrom = k.easefrom;
    }
    kf_prepare_spline(track);
    return track;
}

// An integer track (hide, morph): values in val.i[0], unprepared.
inline t_track* IntTrack(std::initializer_list<std::pair<float, int32_t>> keys,
                         int flags = SCN_PLAY_ONCE) {
    t_track* track = NewTrack(flags);
    for (const auto& k : keys) AppendKey(track, k.first)->val.i[0] = k.second;
    return track;
}

// One rotation key: the angle turned since the previous key (radians) about an axis.
struct RotKey {
    float frame;
    float angle;
    float x, y, z;
};

// A rotation track with running angles and absolute quaternions (each key's rotation applied
// after the previous ones), prepared as the reader does.
inline t_track* RotationTrack(std::initializer_list<RotKey> keys, int flags = SCN_PLAY_ONCE) {
    t_track* track = NewTrack(flags);
    c_quat product;
    quat_identity(&product);
    float running = 0.0f;
    bool first = true;
    for (const RotKey& k : keys) {
        t_key* key = AppendKey(track, k.frame);
        c_quat aa = {k.angle, k.x, k.y, k.z}, q;
        quat_from_axis_angle(&aa, &q);
        running = first ? k.angle : running + k.angle;
        first = false;
        key->val.f[0] = running;
        key->val.f[1] = k.x;
        key->val.f[2] = k.y;
        key->val.f[3] = k.z;
        quat_multiply(&q, &product, &product);
        key->quat = product;
    }
    kf_prepare_rotation(track);
    return track;
}

// Largest number of track pointers of any track set.
constexpr size_t kTrackSetSlots = 5;

// A scene made active on construction; the library frees its world and motion at the end.
class TestScene {
  public:
    explicit TestScene(int flags, float frame_start = 0, float frame_end = 100) {
        scn_startup(flags);
        scn_new_scene(&scene);
        scene->frame_start = frame_start;
        scene->frame_end = frame_end;
        scn_use_scene(scene);
    }
    ~TestScene() {
        scn_release_motion(scene);
        scn_release_world(scene);
        DIAG_FREE(scene);
        scn_shutdown();
    }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    template <typename T>
    T* Record(uint32_t world_type, const char* name, int32_t id) {
        T* record = static_cast<T*>(DIAG_CALLOC(1, sizeof(T), "test record"));
        record->name = scn_strcopy(name);
        record->id = id;
        scn_add_world(world_type, record);
        return record;
    }

    // A mesh with the given vertices and faces (three vertex indices each); scale 1 so that an
    // object without tracks keeps a usable matrix.
    c_object* Object(const char* name, int32_t id, const std::vector<c_vector>& verts,
                     const std::vector<std::vector<int32_t>>& faces = {}) {
        c_object* o = Record<c_object>(SCN_OBJECT, name, id);
        o->parent = -1;
        o->numverts = static_cast<int32_t>(verts.size());
        o->vertices =
            static_cast<c_vertex*>(DIAG_CALLOC(verts.size() + 1, sizeof(c_vertex), "vertlist"));
        for (size_t i = 0; i < verts.size(); i++) o->vertices[i].vert = verts[i];
        o->numfaces = static_cast<int32_t>(faces.size());
        o->faces = static_cast<c_face*>(DIAG_CALLOC(faces.size() + 1, sizeof(c_face), "facelist"));
        for (size_t j = 0; j < faces.size(); j++) {
            c_face* f = &o->faces[j];
            f->a = faces[j][0];
            f->b = faces[j][1];
            f->c = faces[j][2];
            f->pa = &o->vertices[f->a];
            f->pb = &o->vertices[f->b];
            f->pc = &o->vertices[f->c];
        }
        o->scale = {1, 1, 1};
        return o;
    }

    c_camera* Camera(const char* name, int32_t id) {
        c_camera* c = Record<c_camera>(SCN_CAMERA, name, id);
        c->parent = c->target_parent = -1;
        c->fov = 60.0f;
        c->width = 640.0f;
        c->height = 480.0f;
        c->aspect = 0.75f;
        c->target = {0, 0, 1};
        return c;
    }

    c_light* Light(const char* name, int32_t id) {
        c_light* l = Record<c_light>(SCN_LIGHT, name, id);
        l->parent = l->target_parent = -1;
        l->type = SCN_LIGHT_OMNI;
        return l;
    }

    c_material* Material(const char* name, int32_t id) {
        c_material* m = static_cast<c_material*>(DIAG_CALLOC(1, sizeof(c_material), "c_material"));
        m->name = scn_strcopy(name);
        m->id = id;
        for (c_map* map : {&m->texture, &m->bump, &m->reflection}) {
            map->u_scale = map->v_scale = 1.0f;
            matrix_identity(&map->matrix);
        }
        scn_add_world(SCN_MATERIAL, m);
        return m;
    }

    // A keyframer node with an empty track set.
    void Node(uint32_t type, int32_t id, int32_t parent_id, void* record) {
        void* tracks = DIAG_CALLOC(kTrackSetSlots, sizeof(t_track*), "track set");
        scn_add_node(type, id, parent_id, tracks, record);
    }

    void Track(int kind, int32_t node_id, t_track* track) {
        ASSERT_EQ(scn_set_track(kind, node_id, track), 0);
    }

    c_scene* scene = nullptr;
};

inline void ExpectVectorNear(const c_vector& a, const c_vector& b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Writes `bytes` to the file `path` (a companion file for tam_load or tem_load); false when the
// file cannot be written.
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}

}  // namespace anim_test
