// The keyframer on a scene that went through the TES writer and reader: tracks as the reader
// builds them (axis exchange, running angles, "Cam.target") animate to positions worked out by
// hand.
#include <cmath>
#include <vector>

#include "anim_fixture.h"
#include "archive/binfile.h"
#include "scene/tes_writer.h"

namespace {

using anim_test::ExpectVectorNear;

STesTrack FileTrack(int kind, std::vector<STesKey> keys) {
    STesTrack track;
    track.kind = kind;
    track.keys = std::move(keys);
    return track;
}

STesKey FileKey(int32_t frame, float a, float b = 0, float c = 0, float d = 0) {
    STesKey key;
    key.frame = frame;
    key.value[0] = a;
    key.value[1] = b;
    key.value[2] = c;
    key.value[3] = d;
    return key;
}

// A mesh "Spin" with the vertex (1, 0, 0) turning a quarter about y over frames 0..20 while it
// moves from (0, 0, 0) to (0, 4, 0), and a camera "Cam" sliding along x towards its target.
STesScene SpinScene() {
    STesScene scene;
    scene.frame_start = 0;
    scene.frame_end = 40;
    STesMesh mesh;
    mesh.name = "Spin";
    mesh.vertices = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2}};
    scene.meshes.push_back(mesh);
    STesCamera camera;
    camera.name = "Cam";
    scene.cameras.push_back(camera);

    STesNode spin;
    spin.name = "Spin";
    spin.tracks.push_back(FileTrack(KEY_POS, {FileKey(0, 0, 0, 0), FileKey(20, 0, 4, 0)}));
    spin.tracks.push_back(FileTrack(
        KEY_ROT, {FileKey(0, 0, 0, 1, 0), FileKey(20, static_cast<float>(M_PI / 2), 0, 1, 0)}));
    spin.tracks.push_back(FileTrack(KEY_SCALE, {FileKey(0, 1, 1, 1)}));
    scene.nodes.push_back(spin);
    STesNode cam;
    cam.tag = 0xB003;
    cam.name = "Cam";
    cam.tracks.push_back(FileTrack(KEY_POS, {FileKey(0, 0, 0, -10), FileKey(20, 10, 0, -10)}));
    cam.tracks.push_back(FileTrack(KEY_FOV, {FileKey(0, 90)}));
    scene.nodes.push_back(cam);
    STesNode target;
    target.tag = 0xB004;
    target.name = "Cam.target";
    target.tracks.push_back(FileTrack(KEY_POS, {FileKey(0, 0, 0, 0)}));
    scene.nodes.push_back(target);
    return scene;
}

TEST(AnimTes, LoadedTracksAnimateToKnownPositions) {
    for (int flags : {KF_TRANSFORM + 0, KF_TRANSFORM | KF_SLERP}) {
        std::vector<uint8_t> bytes = tes_write(SpinScene());
        scn_startup(flags);
        c_scene* scene = nullptr;
        ASSERT_EQ(scn_new_scene(&scene), 0);
        mbinfile file;
        file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
        ASSERT_EQ(scn_read_world(&file, scene, SCN_FILE_TES), 0);
        ASSERT_EQ(scn_read_motion(&file, scene, SCN_FILE_TES), 0);
        scn_use_scene(scene);
        w_NODE* node = nullptr;
        scn_find_name("Spin", &node);
        ASSERT_NE(node, nullptr);
        c_object* spin = static_cast<c_object*>(node->record);
        scn_find_name("Cam", &node);
        ASSERT_NE(node, nullptr);
        c_camera* cam = static_cast<c_camera*>(node->record);
        cam->width = 640;
        cam->height = 480;
        cam->aspect = 0.75f;

        // Frame 10: half of a quarter turn about y (x towards −z) and half of the way up.
        ASSERT_EQ(scn_goto_frame(10), 0);
        ASSERT_EQ(scn_animate(), 0);
        const float h = static_cast<float>(std::sqrt(0.5));
        ExpectVectorNear(spin->vertices[0].pvert, {h, 2, -h}, 1e-5);
        ExpectVectorNear(spin->vertices[1].pvert, {h, 2, h}, 1e-5);
        ExpectVectorNear(spin->vertices[2].pvert, {0, 3, 0}, 1e-5);
        ExpectVectorNear(cam->position, {5, 0, -10}, 1e-5);
        ExpectVectorNear(cam->target, {0, 0, 0}, 0.0);
        c_vector tgt;
        matrix_transform(&cam->matrix, &cam->target, &tgt);
        ExpectVectorNear(tgt, {0, 0, std::sqrt(125.0f)}, 1e-4);
        EXPECT_NEAR(cam->persp_x, 320.0, 1e-3);

        // Seen through the camera, the vertices keep their distances from the eye.
        ASSERT_EQ(scn_use_camera(cam), 0);
        ASSERT_EQ(scn_animate(), 0);
        c_vector eye = {5, 0, -10}, world = {h, 2, -h}, origin = {0, 0, 0};
        EXPECT_NEAR(vector_distance(&spin->vertices[0].pvert, &origin),
                    vector_distance(&world, &eye), 1e-4);

        scn_release_motion(scene);
        scn_release_world(scene);
        DIAG_FREE(scene);
        scn_shutdown();
    }
}

}  // namespace
