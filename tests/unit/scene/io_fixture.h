// Shared helpers of the scene I/O tests: loading TES bytes into a fresh scene, looking records
// up, and a small scene description with one record of every kind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "scene/scn_core.h"
#include "scene/tes_writer.h"

// A scene loaded from bytes; frees itself.
struct SLoadedScene {
    c_scene* scene = nullptr;
    int world = -1;
    int motion = -1;

    SLoadedScene() = default;
    SLoadedScene(const SLoadedScene&) = delete;
    SLoadedScene& operator=(const SLoadedScene&) = delete;
    ~SLoadedScene() {
        if (!scene) return;
        scn_release_motion(scene);
        scn_release_world(scene);
        DIAG_FREE(scene);
    }

    // Reads world and (when the world loaded) motion of `bytes`, then makes the scene active.
    void load(const std::vector<uint8_t>& bytes, bool with_motion = true) {
        EXPECT_EQ(scn_new_scene(&scene), SCN_OK);
        mbinfile file;
        file.OpenMemory(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), 0);
        world = scn_read_world(&file, scene, SCN_FILE_TES);
        if (world == SCN_OK && with_motion) motion = scn_read_motion(&file, scene, SCN_FILE_TES);
        scn_use_scene(scene);
    }

    // The record named `name` (the scene must be active), or null.
    template <class T>
    T* find(const char* name) const {
        w_NODE* node = nullptr;
        scn_find_name(name, &node);
        return node ? static_cast<T*>(node->record) : nullptr;
    }

    // The keyframer node of `id`, or null.
    k_NODE* node(int32_t id) const {
        for (k_NODE* walk = scene->keyframer; walk; walk = walk->next) {
            if (walk->id == id) return walk;
        }
        return nullptr;
    }

    int count(uint32_t type) const {
        int n = 0;
        for (w_NODE* walk = scene->world; walk; walk = walk->next) n += walk->type == type;
        return n;
    }
};

// A flat square of two faces named `name`, in the library's axes.
inline STesMesh square_mesh(const char* name) {
    STesMesh mesh;
    mesh.name = name;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    mesh.faces = {{0, 1, 2, 7}, {0, 2, 3, 7}};
    return mesh;
}

// A key of a track description: its frame and up to four value floats.
inline STesKey tes_key(int32_t frame, float a, float b = 0, float c = 0, float d = 0) {
    STesKey key;
    key.frame = frame;
    key.value[0] = a;
    key.value[1] = b;
    key.value[2] = c;
    key.value[3] = d;
    return key;
}

// Description records with just a name (and for nodes a tag and an optional node id chunk).
inline STesNode tes_node(uint16_t tag, const char* name, std::optional<uint16_t> id = {}) {
    STesNode node;
    node.tag = tag;
    node.name = name;
    node.node_id = id;
    return node;
}

inline STesCamera tes_camera(const char* name) {
    STesCamera camera;
    camera.name = name;
    return camera;
}

inline STesMaterial tes_material(const char* name) {
    STesMaterial material;
    material.name = name;
    return material;
}

// Test fixture: the library started with KF_HIERARCHY and KF_TRANSFORM, shut down afterwards.
class SceneIoTest : public ::testing::Test {
protected:
    void SetUp() override { scn_startup(KF_HIERARCHY | KF_TRANSFORM); }
    void TearDown() override { scn_shutdown(); }
};
