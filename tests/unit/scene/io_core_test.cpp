// Scene library operations: result texts, name and id look-ups, node linking, track
// attachment, failed loads, release, bounding boxes and normals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "io_fixture.h"

namespace {

// Frees a scene whose keyframer nodes a test added by hand (without track sets) and the scene.
void free_hand_made(c_scene* scene) {
    // The nodes are walked through next alone. Parent, child and brother only cross-link nodes of
    // this same list, so following them too would free a node twice. Records and track sets stay
    // untouched because the tests pass addresses of locals, or null.
    for (k_NODE* node = scene->keyframer; node;) {
        // The link is read before the free, as the node's memory may no longer be read afterwards.
        k_NODE* next = node->next;
        DIAG_FREE(node);
        node = next;
    }
    DIAG_FREE(scene);
}

}  // namespace

// The last three rows pin the fallback: the undefined code, a negative code and 0 give the same
// text as code 16. The text therefore cannot tell these cases apart, and 0 has no success text of
// its own.
TEST(SceneErrorText, EveryCodeHasItsText) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1, "not enough memory"},       {2, "file not found"},
        {3, "corrupted file"},          {4, "unsupported version"},
        {5, "unsupported format"},      {6, "invalid frame number"},
        {7, "invalid object name"},     {8, "no frames in keyframer"},
        {9, "scene not loaded"},        {10, "null pointer assignment"},
        {11, "invalid parameter"},      {12, "less than 2 keys in spline"},
        {13, "cannot inverse singular matrix"}, {14, "bad object id"},
        {15, "object already exist"},   {16, "internal error"},
        {SCN_ERR_UNDEFINED, "internal error"}, {-1, "internal error"}, {0, "internal error"},
    };
    for (const auto& c : cases) EXPECT_STREQ(scn_error_text(c.code), c.text) << c.code;
}

// The mesh and the camera have names that differ only in the case of one letter, so the type of
// the node found shows which of the two matched.
TEST_F(SceneIoTest, FindNameIsExactAndCaseSensitive) {
    STesScene description;
    description.meshes = {square_mesh("Box")};
    description.cameras = {tes_camera("box")};
    SLoadedScene s;
    s.load(tes_write(description));
    ASSERT_EQ(s.world, SCN_OK);

    // Starting from a non-null dummy address proves that a miss writes null into the output. A
    // miss still returns SCN_OK, so a caller has to test the pointer and not just the result.
    w_NODE* node = reinterpret_cast<w_NODE*>(1);
    EXPECT_EQ(scn_find_name("Absent", &node), SCN_OK);
    EXPECT_EQ(node, nullptr);
    ASSERT_EQ(scn_find_name("Box", &node), SCN_OK);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, static_cast<uint32_t>(SCN_OBJECT));
    ASSERT_EQ(scn_find_name("box", &node), SCN_OK);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, static_cast<uint32_t>(SCN_CAMERA));
    // Ids here follow the order of the records: the mesh is 0 and the camera 1. An unused id such
    // as 77 behaves like an unknown name, SCN_OK with a null node.
    ASSERT_EQ(scn_find_id(1, &node), SCN_OK);
    EXPECT_STREQ(static_cast<c_camera*>(node->record)->name, "box");
    ASSERT_EQ(scn_find_id(77, &node), SCN_OK);
    EXPECT_EQ(node, nullptr);

    scn_startup(0);  // no active scene
    EXPECT_EQ(scn_find_name("Box", &node), SCN_ERR_NOTLOADED);
    EXPECT_EQ(scn_find_id(0, &node), SCN_ERR_NOTLOADED);
}

// Motion can only be read into a scene that already has its world. The position still being 0
// shows that the refusal comes before any byte is consumed, so the same file could still be read
// from its start.
TEST_F(SceneIoTest, ReadMotionWithoutWorldReadsNothing) {
    STesScene description;
    description.nodes = {tes_node(0xB002, "Box")};
    std::vector<uint8_t> bytes = tes_write(description);
    c_scene* scene = nullptr;
    ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
    mbinfile file;
    file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    EXPECT_EQ(scn_read_motion(&file, scene, SCN_FILE_TES), SCN_ERR_NOTLOADED);
    EXPECT_EQ(scene->keyframer, nullptr);
    EXPECT_EQ(file.Tell(), 0);
    // Freeing the bare scene is enough, since neither its world nor its keyframer list received a
    // node.
    DIAG_FREE(scene);
}

TEST_F(SceneIoTest, FailedWorldLeavesEmptyListAndPreviousScene) {
    // An earlier scene is made active first, so that the end of the test can tell whether the
    // failed read changed the selection.
    c_scene* previous = nullptr;
    ASSERT_EQ(scn_new_scene(&previous), SCN_OK);
    scn_use_scene(previous);

    STesScene description;
    // The valid mesh comes first so that the error strikes after one object has been read. Null
    // head and tail then mean that the finished part was dropped as well, not just the faulty
    // mesh.
    description.meshes = {square_mesh("Good"), square_mesh("Bad")};
    description.meshes[1].faces[1].c = 9;  // out of range: the read fails half-way
    std::vector<uint8_t> bytes = tes_write(description);
    c_scene* scene = nullptr;
    ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
    mbinfile file;
    file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    EXPECT_EQ(scn_read_world(&file, scene, SCN_FILE_TES), SCN_ERR_CORRUPT);
    EXPECT_EQ(scene->world, nullptr);
    EXPECT_EQ(scene->world_tail, nullptr);
    c_scene* active = nullptr;
    scn_current_scene(&active);
    EXPECT_EQ(active, previous);
    DIAG_FREE(scene);
    DIAG_FREE(previous);
}

// An unhandled file type is no error: the result is SCN_OK and the world stays empty. Success
// alone therefore does not prove that anything was loaded.
TEST_F(SceneIoTest, OtherFileTypesReadNothingAndSucceed) {
    std::vector<uint8_t> bytes(64, 0);
    c_scene* scene = nullptr;
    ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
    mbinfile file;
    file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    EXPECT_EQ(scn_read_world(&file, scene, 7), SCN_OK);
    EXPECT_EQ(scene->world, nullptr);
    DIAG_FREE(scene);
}

TEST_F(SceneIoTest, NodesLinkBelowEveryNodeOfTheParentId) {
    c_scene* scene = nullptr;
    ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
    // scn_add_node has no scene parameter and works on the active scene, so this selection has to
    // come before the first node is added.
    scn_use_scene(scene);
    // Only the addresses of these integers matter; they stand for records and their values are not
    // read.
    int records[4];
    // The arguments after the type are the node's id and its parent's id, with -1 for a root. The
    // four calls build this tree: 0 has the children 1 and 2, and 1 has the child 3.
    ASSERT_EQ(scn_add_node(SCN_TRACK_OBJECT, 0, -1, nullptr, &records[0]), SCN_OK);
    ASSERT_EQ(scn_add_node(SCN_TRACK_OBJECT, 1, 0, nullptr, &records[1]), SCN_OK);
    ASSERT_EQ(scn_add_node(SCN_TRACK_OBJECT, 2, 0, nullptr, &records[2]), SCN_OK);
    ASSERT_EQ(scn_add_node(SCN_TRACK_OBJECT, 3, 1, nullptr, &records[3]), SCN_OK);
    // The next links keep the order of the calls, whatever the tree looks like, so the four nodes
    // can be picked up one after another.
    k_NODE* n0 = scene->keyframer;
    k_NODE* n1 = n0->next;
    k_NODE* n2 = n1->next;
    k_NODE* n3 = n2->next;
    EXPECT_EQ(scene->keyframer_tail, n3);
    EXPECT_EQ(n3->prev, n2);
    EXPECT_EQ(n0->parent, nullptr);
    EXPECT_EQ(n0->child, n2);  // the newest child comes first
    EXPECT_EQ(n2->brother, n1);
    EXPECT_EQ(n1->brother, nullptr);
    EXPECT_EQ(n1->child, n3);
    EXPECT_EQ(n3->parent, n1);
    EXPECT_EQ(n3->record, &records[3]);
    free_hand_made(scene);
}

// Every track kind offered to every node type lands where the attachment table says.
TEST_F(SceneIoTest, TracksAttachByTheAttachmentTable) {
    // All nodes are roots here, as only the attachment is tested. The sets start zeroed, so a slot
    // that no call fills stays null and fails its comparison below.
    c_scene* scene = nullptr;
    ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
    scn_use_scene(scene);
    EXPECT_EQ(scn_set_track(KEY_POS, 0, nullptr), SCN_ERR_NOTLOADED);  // empty keyframer

    t_camera camera{};
    t_cameratgt camera_target{};
    t_light light{};
    t_spotlight spot{};
    t_lighttgt light_target{};
    t_object object{};
    t_ambient ambient{};
    t_particleobj particle{};
    struct {
        uint32_t type;
        void* set;
    } nodes[] = {
        {SCN_TRACK_CAMERA, &camera},      {SCN_TRACK_CAMERATGT, &camera_target},
        {SCN_TRACK_LIGHT, &light},        {SCN_TRACK_SPOTLIGHT, &spot},
        {SCN_TRACK_LIGHTTGT, &light_target}, {SCN_TRACK_OBJECT, &object},
        {SCN_TRACK_AMBIENT, &ambient},    {SCN_TRACK_PARTICLEOBJ, &particle},
    };
    // The loop index doubles as the node id, which is how scn_set_track finds the node in the
    // loops below.
    for (int i = 0; i < 8; i++) scn_add_node(nodes[i].type, i, -1, nodes[i].set, nullptr);
    // The array is indexed directly by track kind, so each kind from KEY_POS to KEY_HIDE has to
    // stay below 9. All eight nodes share these tracks, another reason not to free anything
    // through the nodes.
    t_track tracks[9];
    for (int i = 0; i < 8; i++) {
        for (int kind = KEY_POS; kind <= KEY_HIDE; kind++) {
            // Every pairing of kind and node type returns SCN_OK, so the result does not say where
            // a track went. The pointer comparisons below do.
            EXPECT_EQ(scn_set_track(kind, i, &tracks[kind]), SCN_OK);
        }
    }
    t_track* pos = &tracks[KEY_POS];
    EXPECT_EQ(camera.position, pos);
    EXPECT_EQ(camera.fov, &tracks[KEY_FOV]);
    EXPECT_EQ(camera.roll, &tracks[KEY_ROLL]);
    EXPECT_EQ(camera_target.position, pos);
    EXPECT_EQ(light.position, pos);
    EXPECT_EQ(light.color, &tracks[KEY_COLOR]);
    EXPECT_EQ(light.hide, &tracks[KEY_HIDE]);
    EXPECT_EQ(spot.position, pos);
    EXPECT_EQ(spot.color, &tracks[KEY_COLOR]);
    EXPECT_EQ(spot.roll, &tracks[KEY_ROLL]);
    EXPECT_EQ(spot.hide, &tracks[KEY_HIDE]);
    EXPECT_EQ(light_target.position, pos);
    EXPECT_EQ(object.position, pos);
    EXPECT_EQ(object.rotation, &tracks[KEY_ROT]);
    EXPECT_EQ(object.scale, &tracks[KEY_SCALE]);
    EXPECT_EQ(object.morph, &tracks[KEY_MORPH]);
    EXPECT_EQ(object.hide, &tracks[KEY_HIDE]);
    EXPECT_EQ(ambient.color, &tracks[KEY_COLOR]);
    EXPECT_EQ(particle.position, pos);
    EXPECT_EQ(particle.rotation, &tracks[KEY_ROT]);
    EXPECT_EQ(particle.scale, &tracks[KEY_SCALE]);
    EXPECT_EQ(particle.hide, &tracks[KEY_HIDE]);

    // An unknown node id in a filled keyframer gives a different code from the empty keyframer at
    // the start of the test.
    EXPECT_EQ(scn_set_track(KEY_POS, 99, pos), SCN_ERR_UNDEFINED);
    EXPECT_STREQ(scn_error_text(SCN_ERR_UNDEFINED), "internal error");
    free_hand_made(scene);
}

TEST_F(SceneIoTest, ReleaseEmptiesListsAndRefusesEmptyOnes) {
    STesScene description;
    description.meshes = {square_mesh("Box")};
    description.nodes = {tes_node(0xB002, "Box")};
    SLoadedScene s;
    s.load(tes_write(description));
    ASSERT_EQ(s.motion, SCN_OK);
    EXPECT_EQ(scn_release_motion(s.scene), SCN_OK);
    EXPECT_EQ(s.scene->keyframer, nullptr);
    EXPECT_EQ(s.scene->keyframer_tail, nullptr);
    // Releasing twice is refused with the same code as a null scene, because the first call left
    // the list empty.
    EXPECT_EQ(scn_release_motion(s.scene), SCN_ERR_NULLPTR);
    EXPECT_EQ(scn_release_world(s.scene), SCN_OK);
    EXPECT_EQ(s.scene->world, nullptr);
    EXPECT_EQ(scn_release_world(s.scene), SCN_ERR_NULLPTR);
    EXPECT_EQ(scn_release_world(nullptr), SCN_ERR_NULLPTR);
    EXPECT_EQ(scn_use_scene(nullptr), SCN_ERR_NULLPTR);
    EXPECT_EQ(scn_use_camera(nullptr), SCN_ERR_NULLPTR);
}

TEST_F(SceneIoTest, BoundingBoxesCoverTheVerticesAndAreZeroWithoutThem) {
    STesScene description;
    STesMesh mesh;
    mesh.name = "Spread";
    // Each vertex supplies one minimum and one maximum: the first gives min y and max z, the
    // second min x and max y, the third min z and max x. A box that skips a vertex therefore
    // fails.
    mesh.vertices = {{1, -2, 3}, {-4, 5, 0.5f}, {2, 1, -6}};
    STesMesh empty;
    empty.name = "Empty";
    description.meshes = {mesh, empty};
    SLoadedScene s;
    s.load(tes_write(description), false);
    ASSERT_EQ(s.world, SCN_OK);
    c_object* spread = s.find<c_object>("Spread");
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->bbox_min.x, -4);
    EXPECT_EQ(spread->bbox_min.y, -2);
    EXPECT_EQ(spread->bbox_min.z, -6);
    EXPECT_EQ(spread->bbox_max.x, 2);
    EXPECT_EQ(spread->bbox_max.y, 5);
    EXPECT_EQ(spread->bbox_max.z, 3);
    c_object* none = s.find<c_object>("Empty");
    ASSERT_NE(none, nullptr);
    // With no vertex to start from, the box must come out as zeros and not as the leftover start
    // values of a minimum and maximum search.
    EXPECT_EQ(none->numverts, 0);
    EXPECT_EQ(none->bbox_min.x, 0.0f);
    EXPECT_EQ(none->bbox_min.y, 0.0f);
    EXPECT_EQ(none->bbox_min.z, 0.0f);
    EXPECT_EQ(none->bbox_max.x, 0.0f);
    EXPECT_EQ(none->bbox_max.y, 0.0f);
    EXPECT_EQ(none->bbox_max.z, 0.0f);
}

// Two faces at a right angle: face normals by the cross product of the edges, shared vertices
// the normalised mean, an unused vertex zero.
TEST_F(SceneIoTest, NormalsWithCalcNorm) {
    // The flag has to be set before the load, because the normals are expected as soon as the
    // world has been read.
    scn_startup(KF_CALCNORM);
    STesScene description;
    STesMesh mesh;
    mesh.name = "Corner";
    // A, B, C on the floor (y = 0), E up the wall x = 0, U unused.
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {5, 5, 5}};
    // The faces share A and C, while B belongs to the first face alone and E to the second.
    mesh.faces = {{0, 1, 2}, {0, 2, 3}};
    description.meshes = {mesh};
    SLoadedScene s;
    s.load(tes_write(description), false);
    ASSERT_EQ(s.world, SCN_OK);
    c_object* o = s.find<c_object>("Corner");
    ASSERT_NE(o, nullptr);
    // (A - B) x (B - C) = (-1, 0, 0) x (1, 0, -1) = (0, -1, 0)
    EXPECT_FLOAT_EQ(o->faces[0].norm.x, 0);
    EXPECT_FLOAT_EQ(o->faces[0].norm.y, -1);
    EXPECT_FLOAT_EQ(o->faces[0].norm.z, 0);
    // (A - C) x (C - E) = (0, 0, -1) x (0, -1, 1) = (-1, 0, 0)
    EXPECT_FLOAT_EQ(o->faces[1].norm.x, -1);
    EXPECT_FLOAT_EQ(o->faces[1].norm.y, 0);
    EXPECT_FLOAT_EQ(o->faces[1].norm.z, 0);
    // A and C average (0, -1, 0) and (-1, 0, 0) to (-0.5, -0.5, 0). Its length is sqrt(0.5), so
    // normalising gives -0.7071 in x and y, which is -h.
    const float h = std::sqrt(0.5f);
    // B and E keep the normal of their single face. U has no face to average, so its normal must
    // stay zero and not become the result of a division by zero length.
    const struct {
        int vertex;
        float x, y, z;
    } expected[] = {
        {0, -h, -h, 0}, {1, 0, -1, 0}, {2, -h, -h, 0}, {3, -1, 0, 0}, {4, 0, 0, 0},
    };
    for (const auto& e : expected) {
        EXPECT_NEAR(o->vertices[e.vertex].norm.x, e.x, 1e-6) << e.vertex;
        EXPECT_NEAR(o->vertices[e.vertex].norm.y, e.y, 1e-6) << e.vertex;
        EXPECT_NEAR(o->vertices[e.vertex].norm.z, e.z, 1e-6) << e.vertex;
    }
}

TEST_F(SceneIoTest, NormalsAreLeftZeroWithoutCalcNorm) {
    STesScene description;
    description.meshes = {square_mesh("Box")};
    SLoadedScene s;
    s.load(tes_write(description), false);
    c_object* o = s.find<c_object>("Box");
    ASSERT_NE(o, nullptr);
    // A zero normal can thus mean two things: a load without KF_CALCNORM, as here, or a vertex
    // that no face uses.
    EXPECT_EQ(o->faces[0].norm.y, 0.0f);
    EXPECT_EQ(o->vertices[0].norm.y, 0.0f);
}
