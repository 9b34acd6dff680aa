// TES reader and writer: a scene with every record kind written and read back, and the reader's
// edge cases (unknown and over-long chunks, empty lists, hide toggles, "Cam.target", node ids,
// the version byte, mesh matrix and pivot, rotation keys, dummies).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "io_fixture.h"

namespace {

// Compares with the few-ulp tolerance of EXPECT_FLOAT_EQ. A failure is reported at a line in this
// helper, so `what` is needed to tell which vector was wrong.
void expect_vector(const c_vector& actual, float x, float y, float z, const char* what) {
    EXPECT_FLOAT_EQ(actual.x, x) << what;
    EXPECT_FLOAT_EQ(actual.y, y) << what;
    EXPECT_FLOAT_EQ(actual.z, z) << what;
}

// One record of every kind, with a keyframer node for each.
STesScene full_scene() {
    // Nearly every value is different from its neighbours, so that two swapped fields or
    // components show up as a failed comparison. The order of the records and of the nodes matters
    // too, because the test below expects ids that are counted from it.
    STesScene d;
    STesMaterial mat;
    mat.name = "Bark";
    mat.ambient = {0.1f, 0.2f, 0.3f};
    mat.diffuse = {0.4f, 0.5f, 0.6f};
    mat.specular = {0.7f, 0.8f, 0.9f};
    mat.shading = 0x305;
    mat.flags = SCN_MAT_TWOSIDED | SCN_MAT_ADDITIVE | SCN_MAT_FALLOFF_IN;
    mat.transparency = 0.25f;
    mat.shininess = 0.5f;
    mat.self_illum = 0.75f;
    // No second flag word is set in this description, yet the loaded material is expected to carry
    // SCN_MAT2_POLYOFFSET, which therefore has to come from these offsets being in the file.
    mat.offset_factor = -1.0f;
    mat.offset_units = 2.0f;
    mat.texture.file = "bark.png";
    mat.texture.amount = 0.5f;
    mat.texture.tiling = 0x10;
    mat.texture.u_scale = 2;
    mat.texture.v_scale = 3;
    mat.texture.u_offset = 0.25f;
    mat.texture.v_offset = 0.5f;
    mat.texture.angle = 45;
    c_matrix m = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}};
    mat.texture.matrix = m;
    mat.reflection.file = "alpha.png";
    d.materials = {mat};
    d.ambient = c_vector{0.2f, 0.3f, 0.4f};

    // The square has four vertices and two faces, and the lists below must fit it: one index
    // triple per face, with each index inside its own list.
    STesMesh mesh = square_mesh("Tree");
    mesh.uvw = std::vector<c_vector>{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    mesh.cpv = std::vector<c_vector>{{1, 0, 0}, {0, 1, 0.25f}};
    mesh.face_uvw = std::vector<std::vector<uint16_t>>{{0, 1, 2}, {0, 2, 3}};
    mesh.face_cpv = std::vector<std::vector<uint16_t>>{{0, 1, 1}, {1, 0, 0}};
    // Face 1 gets the material and face 0 none, so one mesh covers both cases.
    mesh.materials = {{"Bark", {1}}};
    d.meshes = {mesh};

    STesLight omni;
    omni.name = "Omni";
    omni.position = {1, 2, 3};
    omni.color = {1, 0.5f, 0.25f};
    omni.inner_range = 10;
    omni.outer_range = 20;
    // Having the `spot` part is what makes this light load as SCN_LIGHT_SPOT; the one above has
    // none and loads as SCN_LIGHT_OMNI.
    STesLight spot;
    spot.name = "Spot";
    spot.position = {4, 5, 6};
    spot.spot = STesSpot{{7, 8, 9}, 30, 45};
    d.lights = {omni, spot};

    STesCamera cam;
    cam.name = "Cam";
    cam.position = {0, 1, -10};
    // Differs on purpose from the first key of the "Cam.target" track below, (0, 2, 0), so the
    // test can tell which of the two ends up in the camera.
    cam.target = {0, 1, 0};
    cam.roll = 5;
    cam.lens = 28;
    d.cameras = {cam};

    STesEmitter smoke;
    smoke.name = "Smoke";
    smoke.direction = {0, 1, 2};
    smoke.system_name = "chimney";
    smoke.delay = 300;
    smoke.params[0] = 0x3F800000;
    smoke.params[1] = 2;
    smoke.params[2] = 3;
    smoke.params[3] = 0xFFFFFFFF;
    smoke.rgba[0] = 10;
    smoke.rgba[3] = 255;
    d.emitters = {smoke};

    d.frame_start = 0;
    d.frame_end = 50;
    STesNode tree = tes_node(0xB002, "Tree");
    tree.pivot = c_vector{0.5f, 0, 0.5f};
    STesTrack pos{KEY_POS, 0, {tes_key(0, 1, 2, 3), tes_key(50, 4, 5, 6)}};
    tree.tracks = {pos};
    STesNode camera = tes_node(0xB003, "Cam");
    STesNode target = tes_node(0xB004, "Cam.target");
    target.tracks = {STesTrack{KEY_POS, 0, {tes_key(0, 0, 2, 0)}}};
    STesNode light = tes_node(0xB005, "Omni");
    // Both spot nodes carry the name "Spot"; the tag decides whether a node stands for the light
    // or for its target.
    STesNode spot_node = tes_node(0xB007, "Spot");
    STesNode spot_target = tes_node(0xB006, "Spot");
    STesNode ambient = tes_node(0xB001, "$AMBIENT$");
    STesNode emitter = tes_node(0xB00B, "Smoke");
    emitter.pivot = c_vector{1, 1, 1};
    // Position in this list is the node id after loading, since no node carries an id of its own:
    // tree is 0, emitter is 7.
    d.nodes = {tree, camera, target, light, spot_node, spot_target, ambient, emitter};
    return d;
}

}  // namespace

TEST_F(SceneIoTest, WrittenSceneLoadsBackIntoTheSameRecords) {
    SLoadedScene s;
    s.load(tes_write(full_scene()));
    ASSERT_EQ(s.world, SCN_OK);
    // The checks below need the motion as well as the world, because the pivots and the camera
    // target come from nodes.
    ASSERT_EQ(s.motion, SCN_OK);
    EXPECT_EQ(s.scene->frame_start, 0.0f);
    EXPECT_EQ(s.scene->frame_end, 50.0f);

    c_material* mat = s.find<c_material>("Bark");
    ASSERT_NE(mat, nullptr);
    // Records are numbered in the order they are read, starting with the material at 0.
    EXPECT_EQ(mat->id, 0);
    expect_vector(mat->ambient, 0.1f, 0.2f, 0.3f, "ambient");
    expect_vector(mat->diffuse, 0.4f, 0.5f, 0.6f, "diffuse");
    expect_vector(mat->specular, 0.7f, 0.8f, 0.9f, "specular");
    EXPECT_EQ(mat->shading, 0x305u);
    EXPECT_EQ(mat->flags, SCN_MAT_TWOSIDED | SCN_MAT_ADDITIVE | SCN_MAT_FALLOFF_IN);
    // Stands for the two polygon offset values, which are compared next.
    EXPECT_EQ(mat->flags2, SCN_MAT2_POLYOFFSET);
    EXPECT_EQ(mat->offset_factor, -1.0f);
    EXPECT_EQ(mat->offset_units, 2.0f);
    EXPECT_NEAR(mat->transparency, 0.25f, 1e-6);
    EXPECT_NEAR(mat->shininess, 0.5f, 1e-6);
    EXPECT_NEAR(mat->self_illum, 0.75f, 1e-6);
    EXPECT_EQ(mat->trans_falloff, 0.0f);
    ASSERT_NE(mat->texture.file, nullptr);
    EXPECT_STREQ(mat->texture.file, "bark.png");
    EXPECT_NEAR(mat->texture.amount, 0.5f, 1e-6);
    EXPECT_EQ(mat->texture.tiling, 0x10);
    EXPECT_EQ(mat->texture.u_scale, 2.0f);
    EXPECT_EQ(mat->texture.v_scale, 3.0f);
    EXPECT_EQ(mat->texture.u_offset, 0.25f);
    EXPECT_EQ(mat->texture.v_offset, 0.5f);
    EXPECT_EQ(mat->texture.angle, 45.0f);
    EXPECT_EQ(mat->texture.matrix.m[0][1], 2.0f);
    EXPECT_EQ(mat->texture.matrix.m[1][3], 8.0f);
    EXPECT_EQ(mat->texture.matrix.m[2][2], 11.0f);
    // The description gives no bump map, so these are the defaults of an unused map: no file,
    // scale 1 and an identity matrix.
    EXPECT_EQ(mat->bump.file, nullptr);
    EXPECT_EQ(mat->bump.u_scale, 1.0f);
    EXPECT_EQ(mat->bump.matrix.m[1][1], 1.0f);
    ASSERT_NE(mat->reflection.file, nullptr);
    EXPECT_STREQ(mat->reflection.file, "alpha.png");

    c_ambient* ambient = s.find<c_ambient>("$AMBIENT$");
    ASSERT_NE(ambient, nullptr);
    // The ambient light uses up number 1 and adds 1024 to it. The count itself goes on without the
    // offset, which is why the tree below has id 2.
    EXPECT_EQ(ambient->id, 1 + 1024);
    expect_vector(ambient->color, 0.2f, 0.3f, 0.4f, "ambient light");

    c_object* tree = s.find<c_object>("Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->id, 2);
    EXPECT_EQ(tree->parent, -1);
    ASSERT_EQ(tree->numverts, 4);
    expect_vector(tree->pivot, 0.5f, 0, 0.5f, "pivot");
    // Vertex 2 of the square is (1, 0, 1); less the pivot (0.5, 0, 0.5) it is (0.5, 0, 0.5). The
    // loaded vertices are thus relative to the pivot and differ from those in the file.
    expect_vector(tree->vertices[2].vert, 0.5f, 0, 0.5f, "vertex minus pivot");
    ASSERT_EQ(tree->numfaces, 2);
    EXPECT_EQ(tree->faces[1].c, 3);
    EXPECT_EQ(tree->faces[1].flags, 7);
    // Faces hold each reference twice, as an index and as a pointer into the mesh's own array, and
    // both must lead to the same entry. A new array for the vertices would leave these pointers
    // behind.
    EXPECT_EQ(tree->faces[1].pc, &tree->vertices[3]);
    ASSERT_EQ(tree->numuvw, 4);
    expect_vector(tree->uvw[1].uvw, 1, 0, 1, "uvw");
    expect_vector(tree->uvw[1].converted, 1, 0, 1, "uvw copy");
    EXPECT_EQ(tree->faces[1].tc, 3);
    EXPECT_EQ(tree->faces[1].ptc, &tree->uvw[3]);
    ASSERT_EQ(tree->numcpv, 2);
    expect_vector(tree->cpv[1].color, 0, 1, 0.25f, "cpv");
    // The inverse is 1 minus each component: (0, 1, 0.25) gives (1, 0, 0.75).
    expect_vector(tree->cpv[1].inverse, 1, 0, 0.75f, "cpv inverse");
    EXPECT_EQ(tree->faces[0].col_b, 1);
    EXPECT_EQ(tree->faces[0].pcol_b, &tree->cpv[1]);
    // Face 0 is in no material list. Its material_id of 0 equals the id of "Bark", so the id
    // cannot tell a face without material from one that uses the first; the null pointer can.
    EXPECT_EQ(tree->faces[0].material, nullptr);
    EXPECT_EQ(tree->faces[0].material_id, 0);
    EXPECT_EQ(tree->faces[1].material, mat);

    c_light* omni = s.find<c_light>("Omni");
    ASSERT_NE(omni, nullptr);
    EXPECT_EQ(omni->id, 3);
    EXPECT_EQ(omni->type, SCN_LIGHT_OMNI);
    expect_vector(omni->position, 1, 2, 3, "omni position");
    expect_vector(omni->color, 1, 0.5f, 0.25f, "omni colour");
    EXPECT_EQ(omni->inner_range, 10.0f);
    EXPECT_EQ(omni->outer_range, 20.0f);
    c_light* spot = s.find<c_light>("Spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->type, SCN_LIGHT_SPOT);
    expect_vector(spot->target, 7, 8, 9, "spot target");
    EXPECT_EQ(spot->hotspot, 30.0f);
    EXPECT_EQ(spot->falloff, 45.0f);

    c_camera* cam = s.find<c_camera>("Cam");
    ASSERT_NE(cam, nullptr);
    expect_vector(cam->position, 0, 1, -10, "camera position");
    EXPECT_EQ(cam->roll, 5.0f);
    // The lens of 28 is one of those with a fixed angle: the formula for other lenses, 15 / lens *
    // 160, would give about 85.7.
    EXPECT_EQ(cam->fov, 76.36363983154297f);
    // The track's first key replaces the target (0, 1, 0) stored with the camera.
    expect_vector(cam->target, 0, 2, 0, "camera target from Cam.target's track");

    c_particleobj* smoke = s.find<c_particleobj>("Smoke");
    ASSERT_NE(smoke, nullptr);
    expect_vector(smoke->direction, 0, 1, 2, "emitter direction");
    EXPECT_STREQ(smoke->system_name, "chimney");
    EXPECT_EQ(smoke->delay, 300);
    // The parameters are kept as raw 32-bit patterns and are compared as integers, with no
    // conversion on the way.
    EXPECT_EQ(smoke->param1, 0x3F800000u);
    EXPECT_EQ(smoke->param4, 0xFFFFFFFFu);
    EXPECT_EQ(smoke->rgba[0], 10);
    EXPECT_EQ(smoke->rgba[3], 255);
    // Loading stores the description of the emitter and leaves it unbound: no system number and no
    // instance yet.
    EXPECT_EQ(smoke->system, -1);
    EXPECT_EQ(smoke->instance, nullptr);
    expect_vector(smoke->pivot, 1, 1, 1, "emitter pivot");
    // The origin is the pivot with its sign turned.
    expect_vector(smoke->origin, -1, -1, -1, "emitter origin");

    // Keyframer: one node per header, ids counting from 0, each bound to its record.
    const struct {
        int32_t id;
        uint32_t type;
        const void* record;
    } nodes[] = {
        {0, SCN_TRACK_OBJECT, tree},      {1, SCN_TRACK_CAMERA, cam},
        {2, SCN_TRACK_CAMERATGT, cam},    {3, SCN_TRACK_LIGHT, omni},
        {4, SCN_TRACK_SPOTLIGHT, spot},   {5, SCN_TRACK_LIGHTTGT, spot},
        {6, SCN_TRACK_AMBIENT, nullptr},  {7, SCN_TRACK_PARTICLEOBJ, smoke},
    };
    for (const auto& n : nodes) {
        k_NODE* node = s.node(n.id);
        ASSERT_NE(node, nullptr) << n.id;
        EXPECT_EQ(node->type, n.type) << n.id;
        // The null in the ambient row means "do not compare": that node's record is looked at
        // separately after the loop.
        if (n.record) {
            EXPECT_EQ(node->record, n.record) << n.id;
        }
    }
    // The ambient node made its own ambient record.
    c_ambient* node_ambient = static_cast<c_ambient*>(s.node(6)->record);
    // The scene now has two ambient records, one from the world with id 1 + 1024 and one from the
    // node, numbered from the node id 6 instead.
    EXPECT_NE(node_ambient, ambient);
    EXPECT_EQ(node_ambient->id, 6 + 1024);
    // What `tracks` points to depends on the type of the node; t_object is right here because node
    // 0 is the tree.
    t_object* tracks = static_cast<t_object*>(s.node(0)->tracks);
    ASSERT_NE(tracks->position, nullptr);
    EXPECT_EQ(tracks->position->numkeys, 2);
    EXPECT_EQ(tracks->position->frames, 50.0f);
    // Third component of the second key, (4, 5, 6) at frame 50.
    EXPECT_EQ(tracks->position->keys->next->val.f[2], 6.0f);
}

// The same description gives the same bytes, with the version byte at offset 28.
TEST(TesWriter, SameDescriptionSameBytesAndVersionByteAt28) {
    // The two descriptions are built separately, so anything that differs between equal objects,
    // such as an address, would show if it got into the bytes. The test does without the fixture
    // because the writer runs here without scn_startup.
    std::vector<uint8_t> a = tes_write(full_scene());
    std::vector<uint8_t> b = tes_write(full_scene());
    EXPECT_EQ(a, b);
    ASSERT_GT(a.size(), 29u);
    EXPECT_EQ(a[28], 3);
    // A description with nothing but a version still puts it at the same offset, since no record
    // is written ahead of it.
    STesScene old;
    old.version = 1;
    EXPECT_EQ(tes_write(old)[28], 1);
}

// Each odd chunk is followed by one whose effect can be checked. A reader that went on from where
// its handler stopped, instead of from the end given by the chunk's length, would take leftover
// bytes for a header.
TEST_F(SceneIoTest, UnknownAndLongChunksDoNotDisturbTheNextOne) {
    STesScene d;
    STesMaterial mat;
    mat.name = "M";
    STesBytes extra;
    size_t unknown = extra.begin_chunk(0xA777);  // not in the table, with a known id inside
    // A known flag chunk hidden in the unknown one. It must be skipped along with its parent, and
    // the exact comparison of the material's flags below would show it if it were applied.
    size_t inner = extra.begin_chunk(0xA081);
    extra.end_chunk(inner);
    extra.end_chunk(unknown);
    size_t shading = extra.begin_chunk(0xA100);  // four bytes more than the handler reads
    extra.u32(0x201);
    extra.u32(0xDEADBEEF);
    extra.end_chunk(shading);
    // An empty chunk, where the presence of the header alone sets the flag.
    extra.end_chunk(extra.begin_chunk(0xA085));  // wireframe flag after them
    mat.extra = extra.data;
    d.materials = {mat};

    STesMesh mesh = square_mesh("Box");
    STesBytes mesh_extra;
    size_t skipped = mesh_extra.begin_chunk(0x4999);
    // Low byte first this is FF FF 10 41, so the last two bytes look like the vertex list id
    // 0x4110 to a reader that searches inside the chunk.
    mesh_extra.u32(0x4110FFFF);
    mesh_extra.end_chunk(skipped);
    size_t matrix = mesh_extra.begin_chunk(0x4160);  // identity, origin (10, 0, 0)
    const float identity_and_origin[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    for (float f : identity_and_origin) mesh_extra.f32(f);
    mesh_extra.end_chunk(matrix);
    mesh.extra = mesh_extra.data;
    d.meshes = {mesh};

    SLoadedScene s;
    s.load(tes_write(d), false);
    ASSERT_EQ(s.world, SCN_OK);
    c_material* m = s.find<c_material>("M");
    ASSERT_NE(m, nullptr);
    // Equal to the wireframe flag and nothing else: the chunk after the long one was found, and
    // the one inside the unknown chunk was not.
    EXPECT_EQ(m->flags, SCN_MAT_WIREFRAME);
    EXPECT_EQ(m->shading, 0x201u);
    c_object* box = s.find<c_object>("Box");
    ASSERT_NE(box, nullptr);
    // Vertex 1 is (1, 0, 0); less the origin (10, 0, 0) it is (-9, 0, 0), which the identity
    // leaves as it is.
    expect_vector(box->vertices[1].vert, -9, 0, 0, "vertex after the mesh matrix");
}

TEST_F(SceneIoTest, EmptyTextureAndColourListsStillGetOneEntry) {
    STesScene d;
    STesMesh with = square_mesh("With");
    // An empty list is not the same as no list: this one is in the file with a count of 0, while
    // "Without" has no such chunk at all.
    with.uvw = std::vector<c_vector>{};
    with.cpv = std::vector<c_vector>{};
    d.meshes = {with, square_mesh("Without")};
    SLoadedScene s;
    s.load(tes_write(d), false);
    ASSERT_EQ(s.world, SCN_OK);
    c_object* a = s.find<c_object>("With");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->numuvw, 0);
    // Entry 0 can be read although the count is 0, so code that follows a face's default index has
    // something to point at. The count, not the pointer, tells how many entries came from the
    // file.
    ASSERT_NE(a->uvw, nullptr);
    expect_vector(a->uvw[0].uvw, 0, 0, 0, "zeroed uvw");
    EXPECT_EQ(a->numcpv, 0);
    ASSERT_NE(a->cpv, nullptr);
    expect_vector(a->cpv[0].color, 0, 0, 0, "zeroed cpv");
    c_object* b = s.find<c_object>("Without");
    ASSERT_NE(b, nullptr);
    // Without the chunk nothing is allocated, so a null test is still needed before entry 0 is
    // used.
    EXPECT_EQ(b->uvw, nullptr);
    EXPECT_EQ(b->cpv, nullptr);
}

// A zero key gives 1 when the toggle is clear and 0 when it is set, and flips it. A negative key
// gives 1; a positive one or NaN gives 0. Any of these leaves the toggle set, even where the
// result is 0: after 3 the next zero key gives 0, not 1, and clears it. That explains the end of
// the list: NaN gives 0, the zero after it 0, and the last one 1.
TEST_F(SceneIoTest, HideKeysToggleOnZeroAndFollowTheSignOtherwise) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float h;
        int32_t expected;
    } keys[] = {{0, 1}, {0, 0}, {-2, 1}, {0, 0}, {3, 0}, {0, 0}, {nan, 0}, {0, 0}, {0, 1}};
    STesTrack hide{KEY_HIDE, 0, {}};
    for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); i++) {
        hide.keys.push_back(tes_key(static_cast<int32_t>(i * 10), keys[i].h));
    }
    STesScene d;
    d.meshes = {square_mesh("Box")};
    STesNode node = tes_node(0xB002, "Box");
    node.tracks = {hide};
    d.nodes = {node};
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    t_track* track = static_cast<t_object*>(s.node(0)->tracks)->hide;
    ASSERT_NE(track, nullptr);
    // Checked before the walk, as `i` also indexes the table of nine expected values.
    ASSERT_EQ(track->numkeys, 9);
    int i = 0;
    for (t_key* key = track->keys; key; key = key->next, i++) {
        EXPECT_EQ(key->val.i[0], keys[i].expected) << "key " << i;
    }
}

// 3D Studio writes hide keys without a value: each key toggles, as a TES key of value 0 does.
// A key may still carry spline parameters.
TEST_F(SceneIoTest, HideKeysWithoutValuesToggleAsIn3dStudioFiles) {
    // Built by hand since the writer's own hide keys carry a value. The head is the usual one for
    // a track: flags, 8 bytes and the key count.
    STesBytes track;
    size_t chunk = track.begin_chunk(0xB029);
    track.u16(0);
    for (int i = 0; i < 8; i++) track.u8(0);
    track.u32(3);
    const struct {
        uint32_t frame;
        uint16_t spline;
    } keys[] = {{0, 0}, {10, 1}, {20, 0}};
    for (const auto& key : keys) {
        track.u32(key.frame);
        track.u16(key.spline);
        // Spline flag 1 announces one float after the flags. The keys take 6, 10 and 6 bytes, 22
        // in all; with a value each they would need 34, so this chunk cannot be read that way.
        if (key.spline) track.f32(0.5f);  // tension
    }
    track.end_chunk(chunk);
    STesScene d;
    d.meshes = {square_mesh("Box")};
    STesNode node = tes_node(0xB002, "Box");
    node.extra = track.data;
    d.nodes = {node};
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    t_track* hide = static_cast<t_object*>(s.node(0)->tracks)->hide;
    ASSERT_NE(hide, nullptr);
    ASSERT_EQ(hide->numkeys, 3);
    const int32_t expected[] = {1, 0, 1};
    int i = 0;
    for (t_key* key = hide->keys; key; key = key->next, i++) {
        EXPECT_EQ(key->val.i[0], expected[i]) << "key " << i;
    }
    // Shows that the float of the second key was taken as its tension and not as a hide value.
    EXPECT_EQ(hide->keys->next->tens, 0.5f);

    // Keys with values come first: these two would also fill the chunk read without values
    // (the frame 10 reads as spline flags with two parameters).
    STesTrack valued{KEY_HIDE, 0, {tes_key(0, 3), tes_key(10, -2)}};
    // Removes the hand-made chunk, so that the node has one hide track again. The new keys take 2
    // * 10 = 20 bytes. Without values the same bytes would split into 6 + 14: the value 3 taken as
    // a frame, the low half of 10 as flags with two bits set, then two floats.
    node.extra.clear();
    node.tracks = {valued};
    d.nodes = {node};
    SLoadedScene t;
    t.load(tes_write(d));
    ASSERT_EQ(t.motion, SCN_OK);
    hide = static_cast<t_object*>(t.node(0)->tracks)->hide;
    ASSERT_NE(hide, nullptr);
    // 3 is positive and shows the object, -2 is negative and hides it. Read without values, the
    // keys would toggle to 1 and 0 instead.
    EXPECT_EQ(hide->keys->val.i[0], 0);
    EXPECT_EQ(hide->keys->next->val.i[0], 1);
}

// The id given to "B" replaces the running count, and the next header counts on from it: 0, 10,
// 11.
TEST_F(SceneIoTest, NodeIdChunkSetsTheCounterForOneHeader) {
    STesScene d;
    d.meshes = {square_mesh("A"), square_mesh("B"), square_mesh("C")};
    d.nodes = {tes_node(0xB002, "A"), tes_node(0xB002, "B", 10),
               tes_node(0xB002, "C")};
    // A parent is given as a node id, so 10 means "B" and has nothing to do with its place in the
    // list.
    d.nodes[2].parent = 10;
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    k_NODE* a = s.scene->keyframer;
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->next, nullptr);
    ASSERT_NE(a->next->next, nullptr);
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(a->next->id, 10);
    EXPECT_EQ(a->next->next->id, 11);
    EXPECT_EQ(a->next->next->parent, a->next);
    // The objects are linked as well, but by the id of the parent's record instead of its node id.
    EXPECT_EQ(s.find<c_object>("C")->parent, s.find<c_object>("B")->id);
}

TEST_F(SceneIoTest, VersionByteBelowTwoIsRefusedBeforeAnyRecord) {
    const struct {
        uint8_t version;
        int expected;
    } cases[] = {{0, SCN_ERR_VERSION}, {1, SCN_ERR_VERSION}, {2, SCN_OK}, {3, SCN_OK}};
    for (const auto& c : cases) {
        STesScene d = full_scene();
        d.version = c.version;
        std::vector<uint8_t> bytes = tes_write(d);
        // The scene is handled by hand because SLoadedScene::load does not go on to the motion
        // after a refused world, and the motion reader's own check is wanted here.
        c_scene* scene = nullptr;
        ASSERT_EQ(scn_new_scene(&scene), SCN_OK);
        mbinfile file;
        file.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 0);
        EXPECT_EQ(scn_read_world(&file, scene, SCN_FILE_TES), c.expected) << int(c.version);
        // The world list must be empty exactly when the file is refused, so no record may be added
        // before the version has been checked.
        EXPECT_EQ(scene->world == nullptr, c.expected != SCN_OK);
        if (c.expected != SCN_OK) {
            // The motion reader checks the same byte; give it a world to get that far.
            scn_use_scene(scene);
            int dummy;
            // Adds to the active scene, which is why scn_use_scene comes first. `dummy` merely
            // lends an address for the record.
            scn_add_world(SCN_AMBIENT, &dummy);
            EXPECT_EQ(scn_read_motion(&file, scene, SCN_FILE_TES), c.expected);
            EXPECT_EQ(scene->keyframer, nullptr);
            // The record is a variable on the stack, so the list node is freed directly here and
            // does not go through scn_release_world, as the loaded world below does.
            DIAG_FREE(scene->world);
        } else {
            scn_release_world(scene);
        }
        DIAG_FREE(scene);
    }
}

TEST_F(SceneIoTest, HeaderHideFlagMarksTheObject) {
    STesScene d;
    d.meshes = {square_mesh("Shown"), square_mesh("Hidden")};
    d.nodes = {tes_node(0xB002, "Shown"), tes_node(0xB002, "Hidden")};
    // The flag is set in the node's header, but it is the object record that carries it after
    // loading. "Shown" is the counterpart without it.
    d.nodes[1].flags1 = 0x0800;
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    EXPECT_EQ(s.find<c_object>("Shown")->flags & SCN_OBJ_HEADER_HIDDEN, 0);
    EXPECT_EQ(s.find<c_object>("Hidden")->flags & SCN_OBJ_HEADER_HIDDEN, SCN_OBJ_HEADER_HIDDEN);
}

// The mesh matrix moves each vertex by minus the origin, then through the matrix divided by
// its rows' squared lengths, all in the library's axes.
TEST_F(SceneIoTest, MeshMatrixAppliesOriginAndUnscaledMatrix) {
    STesScene d;
    STesMesh mesh;
    mesh.name = "Scaled";
    mesh.vertices = {{3, 5, 4}, {1, 3, 2}};
    // File layout: rows of diag(2, 2, 4) (a scale of 4 on file z, which is library y), origin
    // (1, 2, 3) in file axes, (1, 3, 2) in the library's.
    mesh.mesh_matrix = std::vector<float>{2, 0, 0, 0, 2, 0, 0, 0, 4, 1, 2, 3};
    // Dividing by the squared row length turns (2, 0, 0) into (0.5, 0, 0) and (0, 0, 4) into (0,
    // 0, 0.25), so for perpendicular rows like these the result undoes the scaling.
    d.meshes = {mesh};
    SLoadedScene s;
    // Reading the world is enough, as the matrix is applied while the mesh loads.
    s.load(tes_write(d), false);
    ASSERT_EQ(s.world, SCN_OK);
    c_object* o = s.find<c_object>("Scaled");
    ASSERT_NE(o, nullptr);
    // (3, 5, 4) - (1, 3, 2) = (2, 2, 2); x / 2, y / 4 (file z row), z / 2.
    expect_vector(o->vertices[0].vert, 1, 0.5f, 1, "moved vertex");
    // The second vertex equals the origin in the library's axes, so it ends at zero whatever the
    // matrix is. A mix-up of y and z in the origin would show here.
    expect_vector(o->vertices[1].vert, 0, 0, 0, "vertex at the origin");
}

// Each key stores the running angle; its quaternion is the product of all rotations so far.
TEST_F(SceneIoTest, RotationKeysAccumulateAngleAndRotation) {
    STesScene d;
    d.meshes = {square_mesh("Spin")};
    STesNode node = tes_node(0xB002, "Spin");
    // Each key gives an angle in radians and then an axis, and turns on from the key before it.
    node.tracks = {STesTrack{KEY_ROT, 0, {tes_key(0, 0.5f, 0, 1, 0), tes_key(10, 0.25f, 0, 1, 0),
                                          tes_key(20, 1.0f, 1, 0, 0)}}};
    d.nodes = {node};
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    t_track* track = static_cast<t_object*>(s.node(0)->tracks)->rotation;
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->numkeys, 3);
    t_key* k0 = track->keys;
    t_key* k1 = k0->next;
    t_key* k2 = k1->next;
    EXPECT_FLOAT_EQ(k0->val.f[0], 0.5f);
    EXPECT_FLOAT_EQ(k1->val.f[0], 0.75f);
    // The angles add up even where the axis changes: 0.5 + 0.25 + 1.0 = 1.75. The axis kept in the
    // key is its own, so this angle and axis together do not describe the orientation; the
    // quaternion does.
    EXPECT_FLOAT_EQ(k2->val.f[0], 1.75f);
    EXPECT_EQ(k1->val.f[2], 1.0f);  // axis (0, 1, 0) in library axes
    EXPECT_EQ(k2->val.f[1], 1.0f);
    // About the library's y axis by 0.75: (cos 0.375, 0, sin 0.375, 0).
    EXPECT_NEAR(k1->quat.w, std::cos(0.375), 1e-6);
    EXPECT_NEAR(k1->quat.x, 0, 1e-6);
    EXPECT_NEAR(k1->quat.y, std::sin(0.375), 1e-6);
    EXPECT_NEAR(k1->quat.z, 0, 1e-6);
    // Then by 1.0 about x: qx * qy, Hamilton product by hand.
    const double cw = std::cos(0.5), sx = std::sin(0.5);
    // Half angles: 1.0 / 2 for the turn about x, and (0.5 + 0.25) / 2 for the two turns about y,
    // which simply add because they share an axis.
    const double yw = std::cos(0.375), sy = std::sin(0.375);
    EXPECT_NEAR(k2->quat.w, cw * yw, 1e-6);
    EXPECT_NEAR(k2->quat.x, sx * yw, 1e-6);
    EXPECT_NEAR(k2->quat.y, cw * sy, 1e-6);
    // The sign settles the order of the product: with the factors swapped, z would be -sx * sy
    // while the other three stay the same.
    EXPECT_NEAR(k2->quat.z, sx * sy, 1e-6);
}

TEST_F(SceneIoTest, TrackFlagsSplineParametersAndMorphTargets) {
    STesScene d;
    // Both squares have four vertices, so "To" passes the check that a morph target has no fewer
    // than the morphing object.
    d.meshes = {square_mesh("From"), square_mesh("To")};
    STesNode node = tes_node(0xB002, "From");
    STesKey eased = tes_key(0, 1, 2, 3);
    eased.tens = 0.1f;
    eased.cont = 0.2f;
    eased.bias = 0.3f;
    eased.easeto = 0.4f;
    eased.easefrom = 0.5f;
    STesKey m0 = tes_key(0, 0);
    // Morph keys name their object in the file; after loading they hold the id of that object's
    // record.
    m0.object = "From";
    STesKey m1 = tes_key(10, 0);
    m1.object = "To";
    node.tracks = {STesTrack{KEY_POS, 3, {eased, tes_key(10, 0, 0, 0)}},
                   STesTrack{KEY_SCALE, 2, {tes_key(0, 1, 1, 1), tes_key(10, 2, 2, 2)}},
                   STesTrack{KEY_HIDE, 1, {tes_key(0, 0)}},
                   STesTrack{KEY_MORPH, 0, {m0, m1}}};
    d.nodes = {node};
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    t_object* tracks = static_cast<t_object*>(s.node(0)->tracks);
    // The low values of the track flags choose how it plays past its end: 3 loops, 2 repeats and 1
    // plays once.
    EXPECT_EQ(tracks->position->flags, SCN_PLAY_LOOP);
    EXPECT_EQ(tracks->scale->flags, SCN_PLAY_REPEAT);
    EXPECT_EQ(tracks->hide->flags, SCN_PLAY_ONCE);
    const t_key* k = tracks->position->keys;
    EXPECT_EQ(k->tens, 0.1f);
    EXPECT_EQ(k->cont, 0.2f);
    EXPECT_EQ(k->bias, 0.3f);
    EXPECT_EQ(k->easeto, 0.4f);
    EXPECT_EQ(k->easefrom, 0.5f);
    // The second key has no spline parameters, and those of the first do not carry over to it.
    EXPECT_EQ(k->next->tens, 0.0f);
    EXPECT_EQ(tracks->morph->keys->val.i[0], s.find<c_object>("From")->id);
    EXPECT_EQ(tracks->morph->keys->next->val.i[0], s.find<c_object>("To")->id);
}

TEST_F(SceneIoTest, DummiesTakeTheInstanceNameOrStayNameless) {
    STesScene d;
    d.meshes = {square_mesh("Body")};
    // With this name an object node does not look for a mesh; it makes an object of its own, which
    // has no vertices.
    STesNode named = tes_node(0xB002, "$$$DUMMY");
    named.instance = "Helper";
    STesNode nameless = tes_node(0xB002, "$$$DUMMY");
    STesNode body = tes_node(0xB002, "Body");
    // The parent is node id 0, the first dummy.
    body.parent = 0;
    d.nodes = {named, nameless, body};
    SLoadedScene s;
    s.load(tes_write(d));
    ASSERT_EQ(s.motion, SCN_OK);
    c_object* helper = s.find<c_object>("Helper");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->flags & SCN_OBJ_DUMMY, SCN_OBJ_DUMMY);
    // Numbered like the ambient record of a node, by node id plus 1024, which keeps it apart from
    // the low numbers of the records read from the world.
    EXPECT_EQ(helper->id, 0 + 1024);
    EXPECT_EQ(helper->numverts, 0);
    // There is no name to look this one up by, so it is reached through its node, the second one
    // with id 1.
    c_object* anonymous = static_cast<c_object*>(s.node(1)->record);
    ASSERT_NE(anonymous, nullptr);
    ASSERT_NE(anonymous->name, nullptr);
    EXPECT_STREQ(anonymous->name, "");
    EXPECT_EQ(s.find<c_object>(""), nullptr);
    EXPECT_EQ(s.find<c_object>("Body")->parent, helper->id);
    // Two dummies and "Body".
    EXPECT_EQ(s.count(SCN_OBJECT), 3);
}

TEST_F(SceneIoTest, LensValuesOfTheTableAreExactOthersComputed) {
    // The formula is 15 / lens * 160, which gives 60 for 40 and 24 for 100. For 50 it would give
    // 48 and for 15 it would give 160, so the expected 46 and 115 can come only from the table.
    const struct {
        float lens;
        float fov;
    } cases[] = {{15, 115}, {20, 94.28571319580078f}, {50, 46}, {200, 12}, {40, 60},
                 {100, 15.0f / 100.0f * 160.0f}};
    STesScene d;
    for (const auto& c : cases) {
        STesCamera cam;
        // The whole part of the lens makes the name, so the lenses in the table must differ in it
        // for each camera to be found again.
        cam.name = "Lens" + std::to_string(static_cast<int>(c.lens));
        cam.lens = c.lens;
        d.cameras.push_back(cam);
    }
    SLoadedScene s;
    s.load(tes_write(d), false);
    ASSERT_EQ(s.world, SCN_OK);
    for (const auto& c : cases) {
        std::string name = "Lens" + std::to_string(static_cast<int>(c.lens));
        c_camera* cam = s.find<c_camera>(name.c_str());
        ASSERT_NE(cam, nullptr) << name;
        // Compared exactly, so a computed angle has to be worked out in the same float steps as
        // the expected one, or rounding may differ.
        EXPECT_EQ(cam->fov, c.fov) << name;
    }
}
