// The keyframer on a scene that went through the TES writer and reader: tracks as the reader
// builds them (axis exchange, running angles, "Cam.target") animate to positions worked out by
// hand.
#include <cmath>
#include <vector>

#include "anim_fixture.h"
#include "io_fixture.h"

namespace {

using anim_test::ExpectVectorNear;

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
    spin.tracks.push_back(STesTrack{KEY_POS, 0, {tes_key(0, 0, 0, 0), tes_key(20, 0, 4, 0)}});
    spin.tracks.push_back(STesTrack{
        KEY_ROT, 0, {tes_key(0, 0, 0, 1, 0), tes_key(20, static_cast<float>(M_PI / 2), 0, 1, 0)}});
    spin.tracks.push_back(STesTrack{KEY_SCALE, 0, {tes_key(0, 1, 1, 1)}});
    scene.nodes.push_back(spin);
    STesNode cam;
    cam.tag = 0xB003;
    cam.name = "Cam";
    cam.tracks.push_back(STesTrack{KEY_POS, 0, {tes_key(0, 0, 0, -10), tes_key(20, 10, 0, -10)}});
    cam.tracks.push_back(STesTrack{KEY_FOV, 0, {tes_key(0, 90)}});
    scene.nodes.push_back(cam);
    STesNode target;
    target.tag = 0xB004;
    target.name = "Cam.target";
    target.tracks.push_back(STesTrack{KEY_POS, 0, {tes_key(0, 0, 0, 0)}});
    scene.nodes.push_back(target);
    return scene;
}

TEST(AnimTes, LoadedTracksAnimateToKnownPositions) {
    for (int flags : {KF_TRANSFORM + 0, KF_TRANSFORM | KF_SLERP}) {
        scn_startup(flags);
        SLoadedScene s;
        s.load(tes_write(SpinScene()));
        ASSERT_EQ(s.world, 0);
        ASSERT_EQ(s.motion, 0);
        c_object* spin = s.find<c_object>("Spin");
        ASSERT_NE(spin, nullptr);
        c_camera* cam = s.find<c_camera>("Cam");
        ASSERT_NE(cam, nullptr);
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
    }
    scn_shutdown();
}

}  // namespace
