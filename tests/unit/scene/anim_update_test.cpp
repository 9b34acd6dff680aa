// The update behind scn_animate: frame range, node pass, hierarchy, cameras and the
// transformation pass, checked against positions worked out by hand.
#include <cmath>

#include "anim_fixture.h"

namespace {

using anim_test::ExpectVectorNear;
using anim_test::IntTrack;
using anim_test::RotationTrack;
using anim_test::TestScene;
using anim_test::ValueTrack;

const float kQuarter = static_cast<float>(M_PI / 2);

TEST(AnimUpdate, FrameRangeAndGotoFrame) {
    {
        TestScene s(0, 0, 6);
        EXPECT_EQ(scn_goto_frame(1), 9);  // no keyframer yet
        c_object* o = s.Object("box", 1, {{0, 0, 0}});
        s.Node(SCN_TRACK_OBJECT, 0, -1, o);
        float start = -1, end = -1;
        ASSERT_EQ(scn_frame_range(&start, &end), 0);
        EXPECT_EQ(start, 0.0f);
        EXPECT_EQ(end, 6.0f);
        EXPECT_EQ(scn_goto_frame(6), 6);
        EXPECT_EQ(scn_goto_frame(-0.5f), 6);
        EXPECT_EQ(scn_goto_frame(3.5f), 0);
        EXPECT_EQ(s.scene->frame, 3.5f);
        EXPECT_EQ(scn_goto_frame(0), 0);
        EXPECT_EQ(s.scene->frame, 0.0f);
        // Not a number is no frame of the range: refused, the current frame kept.
        EXPECT_EQ(scn_goto_frame(std::nanf("")), 6);
        EXPECT_EQ(s.scene->frame, 0.0f);
        s.scene->frame_end = 0;
        EXPECT_EQ(scn_frame_range(&start, &end), 8);
        EXPECT_EQ(scn_goto_frame(0), 8);
    }
    scn_startup(0);
    EXPECT_EQ(scn_animate(), 9);
    float a, b;
    EXPECT_EQ(scn_frame_range(&a, &b), 9);
}

// Camera node 0 with a position track, a target node and a field of view of 90 degrees.
struct CameraScene : TestScene {
    c_camera* camera;
    explicit CameraScene(int flags) : TestScene(flags) {
        camera = Camera("Cam", 1);
        Node(SCN_TRACK_CAMERA, 0, -1, camera);
        Node(SCN_TRACK_CAMERATGT, 1, -1, camera);
        Track(KEY_POS, 0, ValueTrack({{0, {0, 0, -10}}, {10, {10, 0, -10}}, {20, {10, 5, 0}}}));
        Track(KEY_FOV, 0, ValueTrack({{0, {90}}}));
        Track(KEY_POS, 1, ValueTrack({{0, {0, 0, 0}}}));
    }
};

// The world-to-camera matrix puts the eye at the origin and the target on +z.
void ExpectLooksAtTarget(const c_camera* camera) {
    c_vector eye, tgt;
    matrix_transform(&camera->matrix, &camera->position, &eye);
    matrix_transform(&camera->matrix, &camera->target, &tgt);
    ExpectVectorNear(eye, {0, 0, 0}, 1e-4);
    float l = vector_distance(&camera->position, &camera->target);
    ExpectVectorNear(tgt, {0, 0, l}, 1e-4);
    for (int r = 0; r < 3; r++) {  // rows stay orthonormal
        c_vector row = {camera->matrix.m[r][0], camera->matrix.m[r][1], camera->matrix.m[r][2]};
        EXPECT_NEAR(std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z), 1.0, 1e-5);
    }
}

TEST(AnimUpdate, CameraTrackThroughKnownPoints) {
    CameraScene s(0);
    struct {
        float frame;
        c_vector position;
    } cases[] = {{0, {0, 0, -10}}, {10, {10, 0, -10}}, {20, {10, 5, 0}}};
    for (const auto& c : cases) {
        s.scene->frame = c.frame;
        ASSERT_EQ(scn_animate(), 0);
        ExpectVectorNear(s.camera->position, c.position, 1e-5);
        ExpectVectorNear(s.camera->target, {0, 0, 0}, 0.0);
        ExpectLooksAtTarget(s.camera);
        // Half of 90 degrees: tan 45° = 1, so the factors are half the viewport (over the aspect).
        EXPECT_NEAR(s.camera->persp_x, 320.0, 1e-3);
        EXPECT_NEAR(s.camera->persp_y, 240.0 / 0.75, 1e-3);
    }
}

TEST(AnimUpdate, CameraRollTurnsAboutTheViewAxis) {
    CameraScene s(0);
    s.Track(KEY_ROLL, 0, ValueTrack({{0, {90}}}));
    s.scene->frame = 0;  // eye (0, 0, −10) looking along +z
    ASSERT_EQ(scn_animate(), 0);
    ExpectLooksAtTarget(s.camera);
    // Rolled a quarter turn, world up no longer maps to camera up but onto the camera x axis.
    c_vector up = {0, 1, 0}, cam_up;
    matrix_rotate(&s.camera->matrix, &up, &cam_up);
    EXPECT_NEAR(std::fabs(cam_up.x), 1.0, 1e-5);
    EXPECT_NEAR(cam_up.y, 0.0, 1e-5);
}

TEST(AnimUpdate, ManualCameraKeepsItsValuesButGetsANewMatrix) {
    CameraScene s(0);
    s.Track(KEY_ROLL, 0, ValueTrack({{0, {45}}}));
    c_camera* c = s.camera;
    c->manual = 1;
    c->position = {4, 5, 6};
    c->target = {4, 5, 10};
    c->fov = 30;
    c->roll = 10;
    matrix_zero(&c->matrix);
    s.scene->frame = 10;
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(c->position, {4, 5, 6}, 0.0);
    ExpectVectorNear(c->target, {4, 5, 10}, 0.0);
    EXPECT_EQ(c->fov, 30.0f);
    EXPECT_EQ(c->roll, 10.0f);
    ExpectLooksAtTarget(c);
    EXPECT_NEAR(c->persp_x, 320.0 / std::tan(15.0 * M_PI / 180.0), 1e-2);
}

TEST(AnimUpdate, LightLinkedToACameraFollowsIt) {
    for (int flags : {0, static_cast<int>(KF_HIERARCHY)}) {
        TestScene s(flags);
        c_camera* cam = s.Camera("Cam", 1);
        c_light* light = s.Light("Lamp", 2);
        s.Node(SCN_TRACK_CAMERA, 0, -1, cam);
        s.Node(SCN_TRACK_LIGHT, 1, 0, light);
        s.Track(KEY_POS, 0, ValueTrack({{0, {1, 2, 3}}}));
        s.Track(KEY_POS, 1, ValueTrack({{0, {0, 0, 5}}}));
        c_vector expected = flags ? c_vector{1, 2, 8} : c_vector{0, 0, 5};
        for (int round = 0; round < 2; round++) {  // the offset does not pile up
            ASSERT_EQ(scn_animate(), 0);
            ExpectVectorNear(light->position, expected, 0.0);
        }
    }
}

TEST(AnimUpdate, LightTracksAndHiding) {
    TestScene s(0);
    c_light* light = s.Light("Lamp", 1);
    c_light* spot = s.Light("Spot", 2);
    spot->type = SCN_LIGHT_SPOT | SCN_LIGHT_HIDDEN;
    s.Node(SCN_TRACK_LIGHT, 0, -1, light);
    s.Node(SCN_TRACK_SPOTLIGHT, 1, -1, spot);
    s.Node(SCN_TRACK_LIGHTTGT, 2, -1, spot);
    s.Track(KEY_COLOR, 0, ValueTrack({{0, {0, 0, 0}}, {10, {1, 0.5f, 0.25f}}}));
    s.Track(KEY_HIDE, 0, IntTrack({{0, 1}, {10, 0}}));
    s.Track(KEY_ROLL, 1, ValueTrack({{0, {30}}}));
    s.Track(KEY_POS, 2, ValueTrack({{0, {7, 8, 9}}}));
    s.scene->frame = 5;
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(light->color, {0.5f, 0.25f, 0.125f}, 1e-6);
    EXPECT_EQ(light->type, SCN_LIGHT_OMNI | SCN_LIGHT_HIDDEN);
    EXPECT_EQ(spot->type, SCN_LIGHT_SPOT);  // no hide track: visible
    EXPECT_EQ(spot->roll, 30.0f);
    ExpectVectorNear(spot->target, {7, 8, 9}, 0.0);
    s.scene->frame = 12;
    ASSERT_EQ(scn_animate(), 0);
    EXPECT_EQ(light->type, SCN_LIGHT_OMNI);
}

TEST(AnimUpdate, HierarchyChildLandsWhereTheMatricesSay) {
    // Grandparent A: rotated a quarter turn about z, moved to (10, 0, 0). Parent B: moved
    // (0, 5, 0). Child C: rotated a quarter turn about x, moved (1, 0, 0), with the vertex
    // (0, 1, 0). By hand: C turns it to (0, 0, 1) and moves it to (1, 0, 1); B to (1, 5, 1);
    // A turns that to (−5, 1, 1) and moves it to (5, 1, 1).
    TestScene s(KF_HIERARCHY | KF_TRANSFORM);
    c_object* a = s.Object("A", 1, {{0, 0, 0}});
    c_object* b = s.Object("B", 2, {{0, 0, 0}});
    c_object* c = s.Object("C", 3, {{0, 1, 0}});
    s.Node(SCN_TRACK_OBJECT, 0, -1, a);
    s.Node(SCN_TRACK_OBJECT, 1, 0, b);
    s.Node(SCN_TRACK_OBJECT, 2, 1, c);
    s.Track(KEY_POS, 0, ValueTrack({{0, {10, 0, 0}}}));
    s.Track(KEY_ROT, 0, RotationTrack({{0, kQuarter, 0, 0, 1}}));
    s.Track(KEY_POS, 1, ValueTrack({{0, {0, 5, 0}}}));
    s.Track(KEY_POS, 2, ValueTrack({{0, {1, 0, 0}}}));
    s.Track(KEY_ROT, 2, RotationTrack({{0, kQuarter, 1, 0, 0}}));
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(c->vertices[0].pvert, {5, 1, 1}, 1e-5);
    ExpectVectorNear(b->vertices[0].pvert, {5, 0, 0}, 1e-5);  // (0, 5, 0) turned to (−5, 0, 0)
    // Without the hierarchy each object keeps its own matrix.
    scn_startup(KF_TRANSFORM);
    scn_use_scene(s.scene);
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(c->vertices[0].pvert, {1, 0, 1}, 1e-5);
}

TEST(AnimUpdate, ObjectParentMovesEveryKindOfChild) {
    // The parent turns a quarter about z ((x, y) to (−y, x)) and moves by (10, 0, 0).
    TestScene s(KF_HIERARCHY);
    c_object* parent = s.Object("P", 1, {{0, 0, 0}});
    c_camera* cam = s.Camera("Cam", 2);
    c_light* spot = s.Light("Spot", 3);
    c_particleobj* smoke = s.Record<c_particleobj>(SCN_PARTICLEOBJ, "Smoke", 4);
    s.Node(SCN_TRACK_OBJECT, 0, -1, parent);
    s.Node(SCN_TRACK_CAMERA, 1, 0, cam);
    s.Node(SCN_TRACK_CAMERATGT, 2, 0, cam);
    s.Node(SCN_TRACK_SPOTLIGHT, 3, 0, spot);
    s.Node(SCN_TRACK_LIGHTTGT, 4, 0, spot);
    s.Node(SCN_TRACK_PARTICLEOBJ, 5, 0, smoke);
    s.Track(KEY_POS, 0, ValueTrack({{0, {10, 0, 0}}}));
    s.Track(KEY_ROT, 0, RotationTrack({{0, kQuarter, 0, 0, 1}}));
    s.Track(KEY_POS, 1, ValueTrack({{0, {1, 0, 0}}}));
    s.Track(KEY_POS, 2, ValueTrack({{0, {0, 2, 0}}}));
    s.Track(KEY_POS, 3, ValueTrack({{0, {0, 0, 3}}}));
    s.Track(KEY_POS, 4, ValueTrack({{0, {4, 0, 0}}}));
    s.Track(KEY_SCALE, 5, ValueTrack({{0, {1, 1, 1}}}));
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(cam->position, {10, 1, 0}, 1e-5);
    ExpectVectorNear(cam->target, {8, 0, 0}, 1e-5);
    ExpectVectorNear(spot->position, {10, 0, 3}, 1e-5);
    ExpectVectorNear(spot->target, {10, 4, 0}, 1e-5);
    c_vector origin = {0, 0, 0}, unit_x = {1, 0, 0}, moved;
    matrix_transform(&smoke->matrix, &origin, &moved);
    ExpectVectorNear(moved, {10, 0, 0}, 1e-5);
    matrix_transform(&smoke->matrix, &unit_x, &moved);
    ExpectVectorNear(moved, {10, 1, 0}, 1e-5);
}

TEST(AnimUpdate, ObjectScaleRotationAndTranslationCompose) {
    // Scale first, then rotate, then translate: (1, 0, 0) scaled by 2 is (2, 0, 0), turned a
    // quarter about y (right-handed, x towards −z) is (0, 0, −2), moved by (0, 3, 0).
    TestScene s(KF_TRANSFORM);
    c_object* o = s.Object("box", 1, {{1, 0, 0}});
    s.Node(SCN_TRACK_OBJECT, 0, -1, o);
    s.Track(KEY_POS, 0, ValueTrack({{0, {0, 3, 0}}}));
    s.Track(KEY_SCALE, 0, ValueTrack({{0, {2, 2, 2}}}));
    s.Track(KEY_ROT, 0, RotationTrack({{0, kQuarter, 0, 1, 0}}));
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(o->vertices[0].pvert, {0, 3, -2}, 1e-5);
    ExpectVectorNear(o->translate, {0, 3, 0}, 0.0);
}

TEST(AnimUpdate, TransformGoesThroughTheActiveCamera) {
    TestScene s(KF_TRANSFORM);
    c_camera* cam = s.Camera("Cam", 1);
    c_object* o = s.Object("box", 2, {{1, 2, 3}});
    s.Node(SCN_TRACK_CAMERA, 0, -1, cam);
    s.Node(SCN_TRACK_OBJECT, 1, -1, o);
    s.Track(KEY_POS, 0, ValueTrack({{0, {0, 0, -10}}}));  // looking along +z at the origin
    cam->target = {0, 0, 0};
    s.Track(KEY_POS, 1, ValueTrack({{0, {0, 1, 0}}}));
    ASSERT_EQ(scn_use_camera(cam), 0);
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(o->vertices[0].pvert, {1, 3, 13}, 1e-5);
}

TEST(AnimUpdate, WithoutTransformPvertPnormAndBoxesStayUntouched) {
    const c_vector sentinel = {99, -99, 99};
    for (int flags : {KF_HIERARCHY | KF_CALCNORM, KF_HIERARCHY | KF_CALCNORM | KF_TRANSFORM}) {
        TestScene s(flags);
        c_object* o = s.Object("tri", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        s.Node(SCN_TRACK_OBJECT, 0, -1, o);
        s.Track(KEY_POS, 0, ValueTrack({{0, {5, 0, 0}}}));
        for (int i = 0; i < 3; i++) {
            o->vertices[i].pvert = o->vertices[i].pnorm = sentinel;
            o->vertices[i].norm = {0, 0, 1};
        }
        o->faces[0].pnorm = sentinel;
        o->faces[0].norm = {0, 0, 1};
        o->world_bbox_min = o->world_bbox_max = sentinel;
        o->bbox_max = {1, 1, 0};
        ASSERT_EQ(scn_animate(), 0);
        if (flags & KF_TRANSFORM) {
            ExpectVectorNear(o->vertices[1].pvert, {6, 0, 0}, 0.0);
            ExpectVectorNear(o->vertices[1].pnorm, {0, 0, 1}, 0.0);
            ExpectVectorNear(o->faces[0].pnorm, {0, 0, 1}, 0.0);
            ExpectVectorNear(o->world_bbox_min, {5, 0, 0}, 0.0);
            ExpectVectorNear(o->world_bbox_max, {6, 1, 0}, 0.0);
        } else {
            ExpectVectorNear(o->vertices[1].pvert, sentinel, 0.0);
            ExpectVectorNear(o->vertices[1].pnorm, sentinel, 0.0);
            ExpectVectorNear(o->faces[0].pnorm, sentinel, 0.0);
            ExpectVectorNear(o->world_bbox_min, sentinel, 0.0);
            ExpectVectorNear(o->world_bbox_max, sentinel, 0.0);
            ExpectVectorNear(o->translate, {5, 0, 0}, 0.0);  // the node pass still ran
        }
    }
}

TEST(AnimUpdate, ObjectHideTrackAndMissingTracks) {
    TestScene s(0);
    c_object* o = s.Object("box", 1, {{0, 0, 0}});
    c_object* plain = s.Object("plain", 2, {{0, 0, 0}});
    plain->flags = SCN_OBJ_HIDDEN | SCN_OBJ_MORPHING | SCN_OBJ_DUMMY;
    s.Node(SCN_TRACK_OBJECT, 0, -1, o);
    s.Node(SCN_TRACK_OBJECT, 1, -1, plain);
    s.Track(KEY_HIDE, 0, IntTrack({{0, 1}, {10, 0}}));
    s.scene->frame = 5;
    ASSERT_EQ(scn_animate(), 0);
    EXPECT_EQ(o->flags & SCN_OBJ_HIDDEN, SCN_OBJ_HIDDEN);
    EXPECT_EQ(plain->flags, SCN_OBJ_DUMMY);  // no hide or morph track: visible, not morphing
    s.scene->frame = 15;
    ASSERT_EQ(scn_animate(), 0);
    EXPECT_EQ(o->flags & SCN_OBJ_HIDDEN, 0);
}

// Morph scene: M (id 12) blends source S (id 10) into target T (id 11) over frames 0..10.
struct MorphScene : TestScene {
    c_object *src, *dst, *morphing;
    explicit MorphScene(int flags) : TestScene(flags) {
        src = Object("S", 10, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        dst = Object("T", 11, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2}});
        morphing = Object("M", 12, {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}, {{0, 1, 2}});
        src->bbox_max = {1, 1, 0};
        dst->bbox_max = {1, 0, 1};
        for (int i = 0; i < 3; i++) {
            src->vertices[i].norm = {0, 0, 1};
            dst->vertices[i].norm = {0, 1, 0};
            morphing->vertices[i].norm = {1, 0, 0};
        }
        src->faces[0].norm = {0, 0, 1};
        dst->faces[0].norm = {0, 1, 0};
        morphing->faces[0].norm = {1, 0, 0};
        Node(SCN_TRACK_OBJECT, 0, -1, morphing);
        Track(KEY_MORPH, 0, IntTrack({{0, 10}, {10, 11}}));
        scene->frame = 5;
    }
};

TEST(AnimUpdate, MorphingObjectBlendsItsPartners) {
    MorphScene s(KF_DOMORPH | KF_TRANSFORM);
    ASSERT_EQ(scn_animate(), 0);
    EXPECT_EQ(s.morphing->flags & SCN_OBJ_MORPHING, SCN_OBJ_MORPHING);
    EXPECT_FLOAT_EQ(s.morphing->morph.alpha, 0.5f);
    ExpectVectorNear(s.morphing->vertices[2].pvert, {0, 0.5f, 0.5f}, 1e-6);
    ExpectVectorNear(s.morphing->vertices[1].pvert, {1, 0, 0}, 1e-6);
    ExpectVectorNear(s.morphing->world_bbox_max, {1, 0.5f, 0.5f}, 1e-6);
    // Without KF_DOMORPH the object shows its own vertices.
    scn_startup(KF_TRANSFORM);
    scn_use_scene(s.scene);
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(s.morphing->vertices[2].pvert, {9, 9, 9}, 0.0);
}

TEST(AnimUpdate, MorphNormalsByFlag) {
    // Halfway: lerped normals (0, 0.5, 0.5); recomputed from the blended triangle (0,0,0),
    // (1,0,0), (0,0.5,0.5): (a − b) × (b − c) = (0, −0.5, 0.5), normalised; otherwise the
    // object's own normals.
    const float h = static_cast<float>(std::sqrt(0.5));
    struct {
        int flags;
        c_vector normal;
    } cases[] = {
        {KF_CALCNORM | KF_MORPHNORMLERP, {0, 0.5f, 0.5f}},
        {KF_CALCNORM | KF_MORPHNORMCALC, {0, -h, h}},
        {KF_CALCNORM, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        MorphScene s(c.flags | KF_DOMORPH | KF_TRANSFORM);
        ASSERT_EQ(scn_animate(), 0);
        ExpectVectorNear(s.morphing->vertices[0].pnorm, c.normal, 1e-6);
        ExpectVectorNear(s.morphing->faces[0].pnorm, c.normal, 1e-6);
    }
}

TEST(AnimUpdate, MorphWithoutUsablePartnerFallsBackToTheOwnVertices) {
    // A partner id that names no object (here a camera) is not read as a mesh.
    MorphScene s(KF_DOMORPH | KF_TRANSFORM);
    s.Camera("Cam", 111);
    t_object* tracks = static_cast<t_object*>(s.scene->keyframer->tracks);
    tracks->morph->keys->next->val.i[0] = 111;
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(s.morphing->vertices[0].pvert, {9, 9, 9}, 0.0);
}

// What a particle instance looks like to the keyframer: a position and a direction.
struct FakeEmitter {
    c_vector position, direction;
};

TEST(AnimUpdate, ParticleObjectMovesItsInstance) {
    // Origin (1, 1, 1) plus translate (0, 2, 0); the direction (0, 0, 1) scaled by 2 and turned a
    // quarter about x (z towards −y) becomes (0, −2, 0).
    TestScene s(0);
    c_particleobj* p = s.Record<c_particleobj>(SCN_PARTICLEOBJ, "Smoke", 1);
    p->origin = {1, 1, 1};
    p->direction = {0, 0, 1};
    FakeEmitter emitter = {};
    p->instance = &emitter;
    p->instance_position = &emitter.position;
    p->instance_direction = &emitter.direction;
    s.Node(SCN_TRACK_PARTICLEOBJ, 0, -1, p);
    s.Track(KEY_POS, 0, ValueTrack({{0, {0, 2, 0}}}));
    s.Track(KEY_SCALE, 0, ValueTrack({{0, {2, 2, 2}}}));
    s.Track(KEY_ROT, 0, RotationTrack({{0, kQuarter, 1, 0, 0}}));
    s.Track(KEY_HIDE, 0, IntTrack({{0, 1}}));
    ASSERT_EQ(scn_animate(), 0);
    ExpectVectorNear(p->world_position, {1, 3, 1}, 1e-6);
    ExpectVectorNear(p->world_direction, {0, -2, 0}, 1e-5);
    ExpectVectorNear(emitter.position, p->world_position, 0.0);
    ExpectVectorNear(emitter.direction, p->world_direction, 0.0);
    EXPECT_EQ(p->flags & 1, 1);
    EXPECT_EQ(p->matrix.m[1][3], 0.0f);  // rotation and scale only
}

}  // namespace
