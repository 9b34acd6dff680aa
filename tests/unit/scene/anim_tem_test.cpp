// TEM morph data: stored and interpolated frames, frames without data, the refusals (names,
// vertex counts, sets and key frames that the update could not use) and the companion file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "archive/binfile.h"
#include "base/log.h"
#include "scene/hrtam.h"
#include "scene/hrtem.h"

namespace {

using anim_test::ExpectVectorNear;
using anim_test::TestScene;

// Little-endian TEM bytes.
struct TemBytes {
    // Filled strictly in call order. Each object entry must be followed by its frames, and a
    // stored frame by its positions.
    std::vector<uint8_t> data;
    void u16(uint16_t v) {
        data.push_back(static_cast<uint8_t>(v));
        data.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        // Low half first, and u16 puts the low byte first, so 0x324D4554 becomes 54 45 4D 32.
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void f32(float v) {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        u32(bits);
    }
    void header(int32_t first, int32_t last, int32_t count) {
        u32(0x324D4554u);
        u32(first);
        u32(last);
        u32(count);
    }
    // Takes 24 bytes: the zero-padded 16-byte name and two counts. numsets counts stored position
    // sets, not frames, so interpolated and empty frames don't add to it.
    void object(const char* name, int32_t numverts, int32_t numsets) {
        char field[16] = {};
        memcpy(field, name, std::min(strlen(name), sizeof field));
        data.insert(data.end(), field, field + 16);
        u32(numverts);
        u32(numsets);
    }
    // A 16-byte entry. prev and next are indices from the start of the range, not frame numbers,
    // and matter only for interpolated frames. Positions follow only when the frame has data and
    // isn't interpolated.
    void frame(int32_t number, uint16_t has_data, uint16_t interpolated, int32_t prev,
               int32_t next) {
        u32(number);
        u16(has_data);
        u16(interpolated);
        u32(prev);
        u32(next);
    }
    // Writes 12 bytes per vertex and doesn't compare the count with the object entry, which lets
    // the refusal tests supply too few.
    void positions(const std::vector<c_vector>& verts) {
        for (const c_vector& v : verts) {
            f32(v.x);
            f32(v.y);
            f32(v.z);
        }
    }
};

// Frames 0..4 of "Flag" (2 vertices): key sets at 0 and 4, frames 1..3 interpolated between
// them, except frame 2, which has no data.
TemBytes FlagFile() {
    TemBytes b;
    // Frame numbers start at 10 so that they differ from the indices. The key frames are named as
    // 0 and 4, although their entries carry the numbers 10 and 14.
    b.header(10, 14, 1);
    b.object("Flag", 2, 2);
    b.frame(10, 1, 0, 0, 0);
    b.positions({{0, 0, 0}, {4, 8, 0}});
    // Key frame 4 comes later in the file than this reference to it, so checking it takes more
    // than the entries read so far.
    b.frame(11, 1, 1, 0, 4);
    b.frame(12, 0, 0, 0, 0);
    b.frame(13, 1, 1, 0, 4);
    b.frame(14, 1, 0, 0, 0);
    b.positions({{4, 4, 4}, {0, 0, 8}});
    return b;
}

bool ReadTem(TemBytes& bytes, c_scene* scene) {
    mbinfile file;
    file.OpenMemory(bytes.data.data(), static_cast<int32_t>(bytes.data.size()), 0);
    return tem_read(&file, scene);
}

struct TemScene : TestScene {
    c_object* flag;
    TemScene() : TestScene(0) {
        // The 9s and 7s don't occur in the morph data, so a vertex that was written can be told
        // from one left alone. The third vertex is one more than FlagFile covers.
        flag = Object("Flag", 1, {{9, 9, 9}, {9, 9, 9}, {7, 7, 7}});
        // A material, so that a TEM naming it is refused for the wrong kind of record rather than
        // an unknown name.
        Material("Cloth", 2);
    }
    // The morph data is released before the base destructor frees the scene.
    ~TemScene() { tem_release(scene); }
};

TEST(AnimTem, StoredInterpolatedAndEmptyFrames) {
    TemScene s;
    TemBytes bytes = FlagFile();
    ASSERT_TRUE(ReadTem(bytes, s.scene));
    ASSERT_NE(s.scene->tem, nullptr);
    EXPECT_EQ(s.scene->tem->objects[0].object, s.flag);

    tem_update(s.scene, 0);
    ExpectVectorNear(s.flag->vertices[1].vert, {4, 8, 0}, 0.0);
    // Frame 1 is a quarter of the way from key frame 0 to key frame 4.
    tem_update(s.scene, 1);
    ExpectVectorNear(s.flag->vertices[0].vert, {1, 1, 1}, 1e-6);
    // From (4, 8, 0) to (0, 0, 8) with weight 1/4: 4 - 1 = 3, 8 - 2 = 6 and 0 + 2 = 2.
    ExpectVectorNear(s.flag->vertices[1].vert, {3, 6, 2}, 1e-6);
    // Frame 2 has no data: the vertices stay as frame 1 left them.
    tem_update(s.scene, 2);
    ExpectVectorNear(s.flag->vertices[1].vert, {3, 6, 2}, 1e-6);
    // A key frame returns its stored set unchanged, hence the zero tolerance.
    tem_update(s.scene, 4);
    ExpectVectorNear(s.flag->vertices[0].vert, {4, 4, 4}, 0.0);
    // The object's third vertex is beyond the TEM's count and is never written.
    ExpectVectorNear(s.flag->vertices[2].vert, {7, 7, 7}, 0.0);
    // Indices outside the frames are ignored.
    tem_update(s.scene, 5);
    // Five frames are stored, so the valid indices are 0 to 4 and both calls fall just outside.
    tem_update(s.scene, -1);
    ExpectVectorNear(s.flag->vertices[0].vert, {4, 4, 4}, 0.0);
}

TEST(AnimTem, HalfwayBetweenKeyFramesGivesTheMidpoints) {
    TemScene s;
    TemBytes b;
    b.header(0, 2, 1);
    b.object("Flag", 2, 2);
    b.frame(0, 1, 0, 0, 0);
    b.positions({{0, 0, 0}, {-2, 6, 1}});
    // Index 1 between 0 and 2 has weight 1/2. Halves of these small integers are exact in floating
    // point, so the results are compared with tolerance 0.
    b.frame(1, 1, 1, 0, 2);
    b.frame(2, 1, 0, 0, 0);
    b.positions({{2, 4, 6}, {2, 0, 3}});
    ASSERT_TRUE(ReadTem(b, s.scene));
    tem_update(s.scene, 1);
    ExpectVectorNear(s.flag->vertices[0].vert, {1, 2, 3}, 0.0);
    // (-2 + 2) / 2 = 0, (6 + 0) / 2 = 3 and (1 + 3) / 2 = 2.
    ExpectVectorNear(s.flag->vertices[1].vert, {0, 3, 2}, 0.0);
}

TEST(AnimTem, CountZeroLoadsAndMovesNothing) {
    TemScene s;
    TemBytes b;
    // Eleven frames but no objects, so nothing follows the header, and the update at index 3 meets
    // a null object list.
    b.header(0, 10, 0);
    ASSERT_TRUE(ReadTem(b, s.scene));
    ASSERT_NE(s.scene->tem, nullptr);
    EXPECT_EQ(s.scene->tem->objects, nullptr);
    tem_update(s.scene, 3);
    ExpectVectorNear(s.flag->vertices[0].vert, {9, 9, 9}, 0.0);
}

// One stored set of two positions at frame 0.
void OneSet(TemBytes& b) {
    b.frame(0, 1, 0, 0, 0);
    // Two positions, matching a vertex count of 2 in the object entry.
    b.positions({{1, 1, 1}, {2, 2, 2}});
}

void TwoSets(TemBytes& b) {
    // Adds a second stored set at frame 1. Announced as one set, it makes the file hold more sets
    // than its object entry allows.
    OneSet(b);
    b.frame(1, 1, 0, 0, 0);
    b.positions({{1, 1, 1}, {2, 2, 2}});
}

TEST(AnimTem, RefusedFiles) {
    const std::string read_error = "\n\n Error while reading data from TEM file!";
    // A one-object file with the given header values and frame entries after it.
    auto file = [](const char* name, int32_t numverts, int32_t numsets, int frames,
                   void (*body)(TemBytes&)) {
        TemBytes b;
        // The range starts at 0, so frame numbers and indices agree here. The body has to write
        // the entries for all the frames itself.
        b.header(0, frames - 1, 1);
        b.object(name, numverts, numsets);
        body(b);
        return b;
    };
    struct {
        const char* what;
        TemBytes bytes;
        std::string message;
    } cases[] = {
        {"material name", file("Cloth", 2, 1, 1, OneSet),
         "\n\n Error: TEM: morphed object name in TEM is 'Cloth', but it's NO object at all in "
         "scene tree!" +
             read_error},
        {"unknown name", file("Sail", 2, 1, 1, OneSet),
         "\n\n Error: TEM: object 'Sail' not found in scene tree!" + read_error},
        {"more vertices than the object",
         file("Flag", 4, 1, 1,
              [](TemBytes& b) {
                  // The file agrees with itself, with four positions for four vertices. It's
                  // refused because "Flag" has only three.
                  b.frame(0, 1, 0, 0, 0);
                  b.positions({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}});
              }),
         read_error},
        {"more sets than announced", file("Flag", 2, 1, 2, TwoSets), read_error},
        {"short positions",
         file("Flag", 2, 1, 1,
              [](TemBytes& b) {
                  b.frame(0, 1, 0, 0, 0);
                  // One position where two are due, so the data ends 12 bytes early.
                  b.positions({{1, 1, 1}});
              }),
         read_error},
        {"key frame out of range",
         file("Flag", 2, 1, 2,
              [](TemBytes& b) {
                  OneSet(b);
                  // Only indices 0 and 1 exist, so 5 would lead outside the frames.
                  b.frame(1, 1, 1, 0, 5);
              }),
         read_error},
        {"key frame without data",
         file("Flag", 2, 1, 3,
              [](TemBytes& b) {
                  OneSet(b);
                  b.frame(1, 1, 1, 0, 2);
                  // Frame 2 exists but has no positions to interpolate towards.
                  b.frame(2, 0, 0, 0, 0);
              }),
         read_error},
        {"interpolated between one frame",
         file("Flag", 2, 1, 2,
              [](TemBytes& b) {
                  OneSet(b);
                  // Both key frames are index 0, so the distance between them, the divisor of the
                  // weight, is zero.
                  b.frame(1, 1, 1, 0, 0);
              }),
         read_error},
        {"negative vertex count", file("Flag", -1, 1, 1, OneSet), read_error},
        {"sets beyond the file", file("Flag", 2, 1000000, 1, OneSet), read_error},
    };
    for (auto& c : cases) {
        TemScene s;
        bool ok = true;
        LogEnable(true);
        testing::internal::CaptureStdout();
        ok = ReadTem(c.bytes, s.scene);
        std::string log = testing::internal::GetCapturedStdout();
        LogEnable(false);
        EXPECT_FALSE(ok) << c.what;
        // Name errors log their own message before the general one; the other cases log the
        // general one alone.
        EXPECT_EQ(log, c.message) << c.what;
        EXPECT_EQ(s.scene->tem, nullptr) << c.what;
    }
}

TEST(AnimTem, BadHeadersAllocateNothing) {
    TemBytes short_header;
    short_header.u32(0x324D4554u);
    TemBytes wrong_magic;
    // This is the magic of a TAM file, so one kind of companion file can't be loaded as the other.
    wrong_magic.u32(0x314D4154u);
    wrong_magic.u32(0);
    wrong_magic.u32(0);
    wrong_magic.u32(0);
    TemBytes negative, too_many, huge_range;
    negative.header(0, 0, -3);
    // Five million object entries of 24 bytes would need 120 MB, and the data ends after the
    // header.
    too_many.header(0, 0, 5000000);
    // The span of 4000000001 frames doesn't fit a signed 32-bit integer.
    huge_range.header(-2000000000, 2000000000, 1);
    for (TemBytes* b : {&short_header, &wrong_magic, &negative, &too_many, &huge_range}) {
        TemScene s;
        EXPECT_FALSE(ReadTem(*b, s.scene));
        EXPECT_EQ(s.scene->tem, nullptr);
    }
}

TEST(AnimTem, LoadReadsTheCompanionFileThroughTheCache) {
    std::string base = testing::TempDir() + "temload";
    TemScene s;
    // Must fail while the file doesn't exist; the remove below restores that state for later runs.
    EXPECT_FALSE(tem_load((base + ".tes").c_str(), s.scene));
    TemBytes bytes = FlagFile();
    ASSERT_TRUE(anim_test::WriteFile(base + ".TEM", bytes.data));
    ASSERT_TRUE(tem_load((base + ".tes").c_str(), s.scene));
    tem_update(s.scene, 4);
    // The last vertex of the last key frame matches only if the file was read to its end.
    ExpectVectorNear(s.flag->vertices[1].vert, {0, 0, 8}, 0.0);
    remove((base + ".TEM").c_str());
}

}  // namespace
