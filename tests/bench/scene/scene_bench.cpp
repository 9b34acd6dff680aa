// One scn_animate of a 50 000-vertex scene: 50 grid meshes of 1000 vertices in a two-level
// hierarchy, each with position, rotation and scale tracks, seen through a keyframed camera,
// with hierarchy, vertex transformation and normals on. The scene is written with the TES
// writer and loaded like a scene of the disk; every iteration plays the next frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "archive/binfile.h"
#include "base/diagalloc.h"
#include "scene/scn_core.h"
#include "scene/tes_writer.h"

// Defines

#define MESHES 50
#define GRID_W 25
#define GRID_H 40
// A multiple of 4, so the five keys of Track fall on whole frames.
#define FRAMES 200

// Functions

static STesMesh GridMesh(int index) {
    STesMesh mesh;
    mesh.name = "mesh" + std::to_string(index);
    for (int y = 0; y < GRID_H; y++)
        for (int x = 0; x < GRID_W; x++)
            mesh.vertices.push_back({x * 0.1f, std::sin(x * 0.3f + y * 0.2f), y * 0.1f});
    for (int y = 0; y + 1 < GRID_H; y++)
        for (int x = 0; x + 1 < GRID_W; x++) {
            // Row-major index, matching the order the vertices were pushed: x = 3, y = 2 gives 53.
            // The largest, 999, fits 16 bits. Each cell becomes two triangles with the same
            // winding, sharing the edge from a + 1 to a + GRID_W.
            uint16_t a = static_cast<uint16_t>(y * GRID_W + x);
            mesh.faces.push_back(
                {a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + GRID_W)});
            mesh.faces.push_back({static_cast<uint16_t>(a + 1),
                                  static_cast<uint16_t>(a + GRID_W + 1),
                                  static_cast<uint16_t>(a + GRID_W)});
        }
    return mesh;
}

// A track of `kind` with five keys over the frame range; `value` gives the key values.
template <typename Fn>
static STesTrack Track(int kind, Fn value) {
    STesTrack track;
    track.kind = kind;
    for (int k = 0; k < 5; k++) {
        STesKey key;
        // Multiplying before dividing gives frames 0, 50, 100, 150 and 200, so the last key lies
        // on frame_end.
        key.frame = k * FRAMES / 4;
        value(k, key.value);
        track.keys.push_back(key);
    }
    return track;
}

static STesScene BenchScene() {
    STesScene scene;
    scene.frame_start = 0;
    scene.frame_end = FRAMES;
    STesCamera camera;
    camera.name = "Cam";
    camera.position = {0, 5, -30};
    scene.cameras.push_back(camera);
    for (int i = 0; i < MESHES; i++) {
        scene.meshes.push_back(GridMesh(i));
        STesNode node;
        node.node_id = static_cast<uint16_t>(i);
        node.name = scene.meshes.back().name;
        // Every tenth node is a root and the nine after it are its children: node 23 gets parent
        // 20, node 20 gets -1. A parent is thus pushed before its children.
        node.parent = i % 10 == 0 ? -1 : static_cast<int16_t>(i - i % 10);
        // Mesh 23 at key 2 gets (11, 1, 6): column 3 times 3 plus 2, then 2 times 0.5, then row 2
        // times 3.
        node.tracks.push_back(Track(KEY_POS, [i](int k, float* v) {
            v[0] = (i % 10) * 3.0f + k;
            v[1] = k * 0.5f;
            v[2] = (i / 10) * 3.0f;
        }));
        node.tracks.push_back(Track(KEY_ROT, [](int k, float* v) {
            v[0] = k == 0 ? 0.0f : 0.4f;
            v[2] = 1.0f;
        }));
        node.tracks.push_back(
            Track(KEY_SCALE, [](int k, float* v) { v[0] = v[1] = v[2] = 1.0f + 0.1f * k; }));
        scene.nodes.push_back(node);
    }
    STesNode cam;
    cam.tag = 0xB003;
    // Mesh nodes hold ids 0 to 49, so the camera takes 50 and its target 51.
    cam.node_id = MESHES;
    cam.name = "Cam";
    cam.tracks.push_back(Track(KEY_POS, [](int k, float* v) {
        v[0] = k * 4.0f;
        v[1] = 5.0f;
        v[2] = -30.0f;
    }));
    scene.nodes.push_back(cam);
    STesNode target;
    target.tag = 0xB004;
    target.node_id = MESHES + 1;
    target.name = "Cam.target";
    target.tracks.push_back(Track(KEY_POS, [](int k, float* v) {
        v[0] = 15.0f;
        v[1] = k * 1.0f;
        v[2] = 15.0f;
    }));
    scene.nodes.push_back(target);
    return scene;
}

// The benchmark library may call this function several times with growing iteration counts, so
// each call builds its own scene and takes it down again. Only the loop over `state` is timed.
static void BM_AnimateScene(benchmark::State& state) {
    std::vector<uint8_t> bytes = tes_write(BenchScene());
    scn_startup(KF_HIERARCHY | KF_TRANSFORM | KF_CALCNORM);
    c_scene* scene = nullptr;
    scn_new_scene(&scene);
    mbinfile file;
    file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    int rc = scn_read_world(&file, scene, SCN_FILE_TES);
    // Motion is read only after the world was read without error; `rc` keeps the first failure for
    // the message.
    if (rc == 0) rc = scn_read_motion(&file, scene, SCN_FILE_TES);
    if (rc != 0) {
        state.SkipWithError(scn_error_text(rc));
        return;
    }
    scn_use_scene(scene);
    w_NODE* node = nullptr;
    scn_find_name("Cam", &node);
    c_camera* camera = static_cast<c_camera*>(node->record);
    camera->width = 640;
    camera->height = 480;
    // Height over width: 480 / 640.
    camera->aspect = 0.75f;
    scn_use_camera(camera);
    int64_t vertices = 0;
    // The type is tested before the cast because `record` points to a different struct for other
    // node types, such as the camera above.
    for (w_NODE* w = scene->world; w; w = w->next)
        if (w->type == SCN_OBJECT) vertices += static_cast<c_object*>(w->record)->numverts;
    float frame = 0;
    for (auto _ : state) {
        scn_goto_frame(frame);
        benchmark::DoNotOptimize(scn_animate());
        // Plays frames 0 to 199, then wraps to 0; frame 200 is not played.
        frame = frame + 1 < FRAMES ? frame + 1 : 0;
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    // Items are vertices, so the reported rate is vertices per second.
    state.SetItemsProcessed(state.iterations() * vertices);
    // Both releases take the scene, so its own memory is freed after them.
    scn_release_motion(scene);
    scn_release_world(scene);
    DIAG_FREE(scene);
    scn_shutdown();
}
BENCHMARK(BM_AnimateScene)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
