// Damaged and hostile TES files: every one is refused with its result code, leaves nothing
// behind in the list that failed, and reads nothing outside the file's bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io_fixture.h"

namespace {

// One chunk `id` holding what `body` writes.
std::vector<uint8_t> chunk(uint16_t id, const std::function<void(STesBytes&)>& body) {
    // The length in a chunk header covers the header and the body, so end_chunk takes the offset
    // returned by begin_chunk and runs after the body has been written.
    STesBytes out;
    size_t offset = out.begin_chunk(id);
    body(out);
    out.end_chunk(offset);
    return out.data;
}

// The main chunk and mesh data chunk around `body` (raw chunks), version byte 3 at offset 28.
std::vector<uint8_t> world_file(const std::vector<uint8_t>& body) {
    return chunk(0x4D4D, [&](STesBytes& main) {
        main.raw(chunk(0x0002, [](STesBytes& b) { b.u32(3); }));
        main.raw(chunk(0x3D3D, [&](STesBytes& mesh_data) {
            // The version byte lands at 28 because it follows the main header (6 bytes), the whole
            // 0x0002 chunk (6 + 4) and the headers of 0x3D3D and 0x3D3E (6 + 6).
            mesh_data.raw(chunk(0x3D3E, [](STesBytes& b) { b.u32(3); }));
            mesh_data.raw(body);
        }));
    });
}

// An object block named `name` holding a triangle mesh with `body` inside.
std::vector<uint8_t> mesh_block(const std::string& name, const std::vector<uint8_t>& body) {
    // The name is written without a chunk header of its own, directly after the block header, and
    // the sub-chunks start behind its terminator.
    return chunk(0x4000, [&](STesBytes& block) {
        block.str(name);
        block.raw(chunk(0x4100, [&](STesBytes& mesh) { mesh.raw(body); }));
    });
}

// Starts from a description that loads and lets `change` damage one thing, so a refusal can be
// traced to that change. "Small" loses its fourth vertex together with the second face, the one
// that used it, and so stays consistent with three vertices and one face. The morph cases rely on
// it being smaller than "Box".
std::vector<uint8_t> described(const std::function<void(STesScene&)>& change) {
    STesScene d;
    d.meshes = {square_mesh("Box"), square_mesh("Small")};
    d.meshes[1].vertices.pop_back();
    d.meshes[1].faces.pop_back();
    d.materials = {tes_material("Mat")};
    d.nodes = {tes_node(0xB002, "Box")};
    change(d);
    return tes_write(d);
}

// One row of the table. The bytes are built by a function, so each file is made when its turn
// comes. Where `world` is an error the test never looks at `motion`, and the 0 there is filler.
struct SBadFile {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    int world;   // expected world result
    int motion;  // expected motion result when the world loads
};

std::vector<SBadFile> bad_files() {
    return {
        {"face vertex index out of range",
         [] { return described([](STesScene& d) { d.meshes[0].faces[0].b = 4; }); }, 3, 0},
        {"face texture index out of range",
         [] {
             // There is one entry per face, so the count agrees and the range is the sole fault:
             // index 1 into a list of one coordinate.
             return described([](STesScene& d) {
                 d.meshes[0].uvw = std::vector<c_vector>{{0, 0, 0}};
                 d.meshes[0].face_uvw = std::vector<std::vector<uint16_t>>{{0, 0, 0}, {0, 1, 0}};
             });
         },
         3, 0},
        {"face texture indices without a texture list",
         [] {
             // The count agrees with the two faces here as well, but without a coordinate list
             // even index 0 points at nothing.
             return described([](STesScene& d) {
                 d.meshes[0].face_uvw = std::vector<std::vector<uint16_t>>{{0, 0, 0}, {0, 0, 0}};
             });
         },
         3, 0},
        {"face colour index out of range",
         [] {
             // Two colours allow the indices 0 and 1; the 2 in the first face is one past the end.
             return described([](STesScene& d) {
                 d.meshes[0].cpv = std::vector<c_vector>{{1, 1, 1}, {0, 0, 0}};
                 d.meshes[0].face_cpv = std::vector<std::vector<uint16_t>>{{0, 1, 2}, {0, 0, 0}};
             });
         },
         3, 0},
        {"face material index out of range",
         [] { return described([](STesScene& d) { d.meshes[0].materials = {{"Mat", {0, 2}}}; }); },
         3, 0},
        {"face material naming no material",
         [] { return described([](STesScene& d) { d.meshes[0].materials = {{"Box", {0}}}; }); },
         SCN_ERR_UNDEFINED, 0},
        {"face texture index count differs from the face count",
         [] {
             // One entry for two faces. The index itself is in range, and the expected code is 5
             // rather than the 3 of the range cases.
             return described([](STesScene& d) {
                 d.meshes[0].uvw = std::vector<c_vector>{{0, 0, 0}};
                 d.meshes[0].face_uvw = std::vector<std::vector<uint16_t>>{{0, 0, 0}};
             });
         },
         5, 0},
        {"face colour indices before the face list",
         [] {
             // At this point no face list has given a face count that the indices could be matched
             // with.
             return world_file(mesh_block("Early", chunk(0x4124, [](STesBytes& b) { b.u16(0); })));
         },
         5, 0},
        {"name longer than the name buffer",
         [] { return described([](STesScene& d) { d.meshes[0].name = std::string(200, 'n'); }); },
         3, 0},
        {"name of exactly 127 characters fits",
         [] { return described([](STesScene& d) { d.meshes[0].name = std::string(127, 'n'); }); },
         0, SCN_ERR_UNDEFINED},  // then the node "Box" names no record
        {"string without terminator at the end of its chunk",
         [] { return world_file(chunk(0x4000, [](STesBytes& b) { b.u8('A'); })); },
         3, 0},
        {"chunk shorter than its header",
         [] {
             // Written by hand because end_chunk would fill in a correct length. A length of 3 is
             // less than the 6 bytes of the header itself, so a reader that stepped on by it would
             // land inside the same header.
             STesBytes body;
             body.u16(0x4000);
             body.u32(3);
             return world_file(body.data);
         },
         3, 0},
        {"chunk running past its parent",
         [] {
             // The vertex list is the file's last chunk and 8 bytes long: a 6 byte header and a
             // zero count. Its length field therefore begins at size - 8 + 2. The enclosing chunks
             // keep their true lengths.
             std::vector<uint8_t> bytes =
                 world_file(mesh_block("Long", chunk(0x4110, [](STesBytes& b) { b.u16(0); })));
             bytes[bytes.size() - 8 + 2] = 0x40;  // the vertex list's length: 64 bytes
             return bytes;
         },
         3, 0},
        {"vertex count larger than its chunk",
         [] {
             return world_file(mesh_block("Many", chunk(0x4110, [](STesBytes& b) {
                                              // A thousand vertices of 12 bytes need 12000 bytes,
                                              // and the chunk holds 12 after the count.
                                              b.u16(1000);
                                              b.vec({1, 2, 3});
                                          })));
         },
         3, 0},
        {"face count larger than its chunk",
         [] {
             // The largest count 16 bits can hold, with no face data behind it.
             return world_file(
                 mesh_block("Faces", chunk(0x4120, [](STesBytes& b) { b.u16(0xFFFF); })));
         },
         3, 0},
        {"a second vertex list for the same mesh",
         [] {
             // Each list is well formed and empty, so the repetition is what gets the file
             // refused.
             const std::vector<uint8_t> list = chunk(0x4110, [](STesBytes& b) { b.u16(0); });
             std::vector<uint8_t> lists = list;
             lists.insert(lists.end(), list.begin(), list.end());
             return world_file(mesh_block("Twice", lists));
         },
         3, 0},
        {"nesting deeper than the reader follows",
         [] {
             // A hundred chunks, each holding just the next one, so all end at the same byte and
             // the lengths run from 6 for the innermost to 600 for the outermost. Every length is
             // valid; the depth alone is the fault.
             STesBytes body;
             std::vector<size_t> open;
             for (int i = 0; i < 100; i++) open.push_back(body.begin_chunk(0x3D3D));
             while (!open.empty()) {
                 body.end_chunk(open.back());
                 open.pop_back();
             }
             return world_file(body.data);
         },
         3, 0},
        {"material chunk without a material",
         [] { return world_file(chunk(0xA100, [](STesBytes& b) { b.u32(0x100); })); },
         3, 0},
        {"particle emitter cut short",
         [] {
             // The block and its name are complete, which puts the failure in the emitter chunk,
             // whose body stops after 40 bytes.
             return world_file(chunk(0x4000, [](STesBytes& block) {
                 block.str("Smoke");
                 block.raw(chunk(0x4800, [](STesBytes& b) { b.raw(std::vector<uint8_t>(40, 0)); }));
             }));
         },
         3, 0},
        {"file shorter than the version byte", [] { return std::vector<uint8_t>(20, 2); }, 3, 0},
        {"node naming no record",
         [] { return described([](STesScene& d) { d.nodes[0].name = "Nobody"; }); }, 0,
         SCN_ERR_UNDEFINED},
        {"node naming a record of another kind than its tag",
         [] { return described([](STesScene& d) { d.nodes[0].tag = 0xB005; }); }, 0,
         SCN_ERR_UNDEFINED},
        {"ambient name in an object tag",
         [] { return described([](STesScene& d) { d.nodes[0].name = "$AMBIENT$"; }); }, 0, 3},
        {"dummy name in a camera tag",
         [] {
             return described([](STesScene& d) { d.nodes[0] = tes_node(0xB003, "$$$DUMMY"); });
         },
         0, 3},
        {"morph target naming no object",
         [] {
             // "Mat" does exist in the scene, but as a material, so finding the name is not
             // enough: the record must be an object.
             return described([](STesScene& d) {
                 STesKey key;
                 key.object = "Mat";
                 d.nodes[0].tracks = {STesTrack{KEY_MORPH, 0, {key}}};
             });
         },
         0, SCN_ERR_UNDEFINED},
        {"morph target with fewer vertices than the morphing object",
         [] {
             // The node animates "Box" with four vertices, while "Small" has three, so the fourth
             // vertex would have nothing to morph to.
             return described([](STesScene& d) {
                 STesKey key;
                 key.object = "Small";
                 d.nodes[0].tracks = {STesTrack{KEY_MORPH, 0, {key}}};
             });
         },
         0, 3},
    };
}

}  // namespace

TEST_F(SceneIoTest, DamagedFilesAreRefusedWithTheirCode) {
    for (const SBadFile& bad : bad_files()) {
        std::vector<uint8_t> bytes = bad.bytes();
        // Declared inside the loop, so each file gets a new scene that is freed before the next
        // one is loaded.
        SLoadedScene s;
        s.load(bytes);
        EXPECT_EQ(s.world, bad.world) << bad.what;
        if (s.world != SCN_OK) {
            EXPECT_EQ(s.scene->world, nullptr) << bad.what;
            // load() skips the motion after a failed world and leaves `motion` at -1, so there is
            // nothing more to compare.
            continue;
        }
        EXPECT_EQ(s.motion, bad.motion) << bad.what;
        if (s.motion != SCN_OK) {
            // Only the keyframer list has to be empty here; the world that loaded before it stays
            // and is released by SLoadedScene.
            EXPECT_EQ(s.scene->keyframer, nullptr) << bad.what;
        }
    }
}

// The key count check needs the bytes of the keys themselves: patch a one-key track to claim
// a million keys.
TEST_F(SceneIoTest, HugeKeyCountIsRefusedBeforeAllocating) {
    STesScene d;
    d.meshes = {square_mesh("Box")};
    STesNode node = tes_node(0xB002, "Box");
    node.tracks = {STesTrack{KEY_POS, 0, {STesKey{}}}};
    d.nodes = {node};
    // The sum below is the header (6), then flags, 8 bytes and count (2 + 8 + 4 = 14), the key's
    // frame and spline flags (4 + 2 = 6) and three floats (12).
    std::vector<uint8_t> bytes = tes_write(d);
    // The position track is the file's last chunk: id, length, flags, 8 bytes, count, one key.
    const size_t track = bytes.size() - (6 + 14 + 6 + 12);
    // Checks that the computed offset really hits the id 0xB020, low byte first, before anything
    // is patched. A change in the writer's layout fails here instead of damaging some other field.
    ASSERT_EQ(bytes[track], 0x20);
    ASSERT_EQ(bytes[track + 1], 0xB0);
    // The count starts 6 + 10 bytes into the chunk, low byte first, so + 2 is its third byte.
    // 0x00100001 is 1048577 keys, about 18 MB at 18 bytes each, in a chunk that holds one.
    bytes[track + 6 + 10 + 2] = 0x10;  // count 0x00100001
    SLoadedScene s;
    s.load(bytes);
    ASSERT_EQ(s.world, SCN_OK);
    EXPECT_EQ(s.motion, SCN_ERR_CORRUPT);
}
