// TAM animated materials: reading from memory and from the companion file, the refusals with
// their messages, and what a frame record does to its material.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "archive/binfile.h"
#include "base/log.h"
#include "base/options.h"
#include "scene/hrtam.h"

namespace {

using anim_test::ExpectVectorNear;
using anim_test::TestScene;

// Little-endian TAM bytes.
struct TamBytes {
    // The writers below append in call order and never go back, so calls must follow the file
    // layout: header, then each material's entry followed by its frame records.
    std::vector<uint8_t> data;
    void u32(uint32_t v) {
        // Shifting puts the low byte first on any host: 0x314D4154 is stored as 54 41 4D 31.
        for (int i = 0; i < 4; i++) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float v) {
        uint32_t bits;
        // Copies the bit pattern. A cast to uint32_t would convert the value instead and turn 0.5
        // into 0.
        memcpy(&bits, &v, 4);
        u32(bits);
    }
    void name(const char* n) {
        // The name field is 16 bytes wide. A shorter name is padded with zeros; one of 16 or more
        // characters is cut and gets no terminator.
        char field[16] = {};
        memcpy(field, n, std::min(strlen(n), sizeof field));
        data.insert(data.end(), field, field + 16);
    }
    void header(int32_t first, int32_t last, int32_t count) {
        // The signed arguments turn into uint32_t modulo 2^32, so negative values keep their two's
        // complement bits. The refusal tests depend on that.
        u32(0x314D4154u);
        u32(first);
        u32(last);
        u32(count);
    }
    void material(const char* n) {
        name(n);
        // Four zero bytes follow the name, so a material entry takes 20 bytes before its frame
        // records.
        u32(0);
    }
    // Values of one frame record. frame() writes them field by field, so padding in this struct
    // never reaches the file. A record is 80 bytes with its frame number.
    struct Frame {
        c_vector diffuse;
        int32_t diffuse_valid;
        float transparency;
        int32_t transparency_valid;
        float linear[9];
        c_vector translation;
        int32_t matrix_valid;
    };
    void frame(int32_t number, const Frame& f) {
        u32(number);
        f32(f.diffuse.x);
        f32(f.diffuse.y);
        f32(f.diffuse.z);
        u32(f.diffuse_valid);
        f32(f.transparency);
        u32(f.transparency_valid);
        for (float v : f.linear) f32(v);
        f32(f.translation.x);
        f32(f.translation.y);
        f32(f.translation.z);
        u32(f.matrix_valid);
    }
};

// Each matrix entry has a different value, so a swapped row or column shows up. The diffuse values
// are exact in binary, which allows comparisons with tolerance 0.
const TamBytes::Frame kAllValid = {{0.5f, 0.25f, 1.0f}, 1, 0.3f, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9},
                                   {10, 11, 12},        1};
const TamBytes::Frame kNoneValid = {{0.9f, 0.9f, 0.9f}, 0, 0.7f, 0, {}, {}, 0};

// A two-frame file animating "Ice".
TamBytes IceFile() {
    TamBytes b;
    // The range is inclusive, so 5 to 6 calls for two records per material. tam_update counts from
    // zero: index 0 is frame 5.
    b.header(5, 6, 1);
    b.material("Ice");
    b.frame(5, kAllValid);
    b.frame(6, kNoneValid);
    return b;
}

// The scene must already hold the materials, because reading looks each name up and fails on one
// it can't find.
bool ReadTam(TamBytes& bytes, c_scene* scene) {
    mbinfile file;
    file.OpenMemory(bytes.data.data(), static_cast<int32_t>(bytes.data.size()), 0);
    return tam_read(&file, scene);
}

// Sets an option for the scope of a test.
class OptionScope {
  public:
    // The old value is saved in the initializer list, before the body overwrites it. The
    // destructor restores it even when a failed ASSERT leaves the test early.
    OptionScope(int* option, int value) : option_(option), saved_(*option) { *option = value; }
    ~OptionScope() { *option_ = saved_; }

  private:
    int* option_;
    int saved_;
};

// Output of the log sinks while `fn` runs.
template <typename Fn>
std::string Logged(Fn fn) {
    // Logging is on only around the call. The capture takes everything written to stdout, so
    // callers can compare the complete text.
    LogEnable(true);
    testing::internal::CaptureStdout();
    fn();
    std::string out = testing::internal::GetCapturedStdout();
    LogEnable(false);
    return out;
}

struct TamScene : TestScene {
    c_material* ice;
    // "Rock" is an object, there so that a TAM naming it can be told apart from one naming nothing
    // in the scene.
    TamScene() : TestScene(0) {
        ice = Material("Ice", 1);
        Object("Rock", 2, {{0, 0, 0}});
    }
    // Runs before the base destructor, which frees the scene that tam_release still needs. It also
    // runs when a read failed or the test has already released the data, so tam may be null here.
    ~TamScene() { tam_release(scene); }
};

TEST(AnimTam, FrameRecordsDriveTheMaterial) {
    // The record's transparency is applied only with this option on; the next test covers it
    // switched off.
    OptionScope transparency(&CFG_MAT_USETRANSPARENCY, 1);
    TamScene s;
    TamBytes bytes = IceFile();
    ASSERT_TRUE(ReadTam(bytes, s.scene));
    ASSERT_NE(s.scene->tam, nullptr);
    EXPECT_EQ(s.scene->tam->first_frame, 5);
    EXPECT_EQ(s.scene->tam->count, 1);
    // Reading alone marks the material; no update has run yet.
    EXPECT_EQ(s.ice->flags2 & SCN_MAT2_ANIMATED, SCN_MAT2_ANIMATED);

    tam_update(s.scene, 0);
    ExpectVectorNear(s.ice->diffuse, {0.5f, 0.25f, 1.0f}, 0.0);
    EXPECT_EQ(s.ice->shade_table[0], 0x7F3FFFu);  // trunc(127.5), trunc(63.75), 255
    EXPECT_FLOAT_EQ(s.ice->transparency, 0.3f);
    EXPECT_EQ(s.ice->blend, 2);
    EXPECT_EQ(s.ice->texture.has_matrix, 1);
    // Rows of the file's 3x3 become columns; the translation stays in column 3.
    const float expected[3][4] = {{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}};
    // Entry m[r][c] comes from linear[3 * c + r] for c below 3: m[2][1] is linear[5], which is 6.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(s.ice->texture.matrix.m[r][c], expected[r][c]);

    // A record with no valid flag changes nothing but clears has_matrix.
    tam_update(s.scene, 1);
    ExpectVectorNear(s.ice->diffuse, {0.5f, 0.25f, 1.0f}, 0.0);
    EXPECT_FLOAT_EQ(s.ice->transparency, 0.3f);
    EXPECT_EQ(s.ice->texture.has_matrix, 0);
    // Only the flag was cleared; the matrix still holds the values from the first record.
    EXPECT_EQ(s.ice->texture.matrix.m[0][1], 4.0f);

    // Indices outside the stored frames are ignored.
    s.ice->texture.has_matrix = 7;
    // The preset 7 is neither of the values an update stores there (1 or 0), so any write would
    // show. With two records stored, 2 is the first index past the end.
    tam_update(s.scene, 2);
    tam_update(s.scene, -1);
    EXPECT_EQ(s.ice->texture.has_matrix, 7);

    tam_release(s.scene);
    EXPECT_EQ(s.scene->tam, nullptr);
    tam_update(s.scene, 0);  // no data: nothing
}

// With the option on, a nonzero transparency of either sign selects blend 2, and zero selects 0,
// or 4 when a reflection file is set. With it off, neither field may change.
TEST(AnimTam, TransparencyAndBlendKinds) {
    struct {
        int use_transparency;
        const char* reflection_file;
        float transparency;
        int blend;
        float stored;
    } cases[] = {
        {1, nullptr, 0.3f, 2, 0.3f},     {1, nullptr, -0.2f, 2, -0.2f}, {1, nullptr, 0.0f, 0, 0.0f},
        {1, "alpha.png", 0.0f, 4, 0.0f}, {0, nullptr, 0.3f, 9, 0.6f},
    };
    for (const auto& c : cases) {
        OptionScope transparency(&CFG_MAT_USETRANSPARENCY, c.use_transparency);
        TamScene s;
        if (c.reflection_file != nullptr) s.ice->reflection.file = scn_strcopy(c.reflection_file);
        // 9 and 0.6 are markers that must survive the case with the option off.
        s.ice->blend = 9;
        s.ice->transparency = 0.6f;
        TamBytes b;
        b.header(0, 0, 1);
        b.material("Ice");
        // Starting from a record without valid flags and enabling just one isolates the
        // transparency path.
        TamBytes::Frame f = kNoneValid;
        f.transparency = c.transparency;
        f.transparency_valid = 1;
        b.frame(0, f);
        ASSERT_TRUE(ReadTam(b, s.scene));
        tam_update(s.scene, 0);
        EXPECT_EQ(s.ice->blend, c.blend) << c.transparency;
        EXPECT_FLOAT_EQ(s.ice->transparency, c.stored);
    }
}

TEST(AnimTam, CountZeroLoadsAndAnimatesNothing) {
    TamScene s;
    TamBytes b;
    // The range covers 100 frames, but with no materials no records follow. The update below uses
    // an index inside that range and has to cope with the null material list.
    b.header(0, 99, 0);
    ASSERT_TRUE(ReadTam(b, s.scene));
    ASSERT_NE(s.scene->tam, nullptr);
    EXPECT_EQ(s.scene->tam->materials, nullptr);
    tam_update(s.scene, 3);
    EXPECT_EQ(s.ice->flags2, 0);
}

TEST(AnimTam, RefusalsAndTheirMessages) {
    auto truncated = [] {
        TamBytes b = IceFile();
        // Drops the last of 196 bytes, so the final matrix_valid is incomplete. The name has
        // already been resolved by then, which is why only the general message is expected.
        b.data.resize(b.data.size() - 1);
        return b;
    };
    // Everything but the name is well formed, so the name lookup alone can cause the refusal.
    auto naming = [](const char* name) {
        TamBytes b;
        b.header(0, 0, 1);
        b.material(name);
        b.frame(0, kAllValid);
        return b;
    };
    struct {
        const char* what;
        TamBytes bytes;
        std::string message;
    } cases[] = {
        {"object name", naming("Rock"),
         "\n\n Error: TAM: animated material name in TAM is 'Rock', but it's NO material in scene "
         "tree!\n\n Error while reading data from TAM file!"},
        {"unknown name", naming("Snow"),
         "\n\n Error: TAM: material 'Snow' not found in scene tree!\n\n Error while reading data "
         "from TAM file!"},
        {"short frame", truncated(), "\n\n Error while reading data from TAM file!"},
    };
    for (auto& c : cases) {
        TamScene s;
        bool ok = true;
        std::string log = Logged([&] { ok = ReadTam(c.bytes, s.scene); });
        EXPECT_FALSE(ok) << c.what;
        // Compares the whole output, so a missing, extra or reordered message fails too.
        EXPECT_EQ(log, c.message) << c.what;
        EXPECT_EQ(s.scene->tam, nullptr) << c.what;
    }
}

TEST(AnimTam, BadHeadersAllocateNothing) {
    // Writes the fields directly because header() always puts the valid magic first.
    auto with_header = [](uint32_t magic, int32_t first, int32_t last, int32_t count) {
        TamBytes b;
        b.u32(magic);
        b.u32(first);
        b.u32(last);
        b.u32(count);
        return b;
    };
    TamBytes short_header;
    short_header.u32(0x314D4154u);
    struct {
        const char* what;
        // The last case spans 4000000001 frames, more than a signed 32-bit subtraction can hold. A
        // million materials would need 20 MB for their entries alone, yet nothing follows the
        // header.
        TamBytes bytes;
    } cases[] = {
        {"short header", short_header},
        {"magic", with_header(0x324D4154u, 0, 0, 0)},
        {"negative count", with_header(0x314D4154u, 0, 0, -1)},
        {"reversed range", with_header(0x314D4154u, 10, 0, 1)},
        {"count beyond the file", with_header(0x314D4154u, 0, 0, 1000000)},
        {"frames beyond the file", with_header(0x314D4154u, -2000000000, 2000000000, 1)},
    };
    for (auto& c : cases) {
        TamScene s;
        EXPECT_FALSE(ReadTam(c.bytes, s.scene)) << c.what;
        EXPECT_EQ(s.scene->tam, nullptr) << c.what;
    }
}

// Records what the table builders were asked for.
uint32_t g_built_with = 0;
// Marks slot 1 and leaves slot 0 alone, since the update stores the packed diffuse colour there.
void FlatBuilder(uint32_t table[64], const c_vector*) { table[1] = g_built_with = 0x103; }
void SchemeBuilder(uint32_t table[64], const c_vector*) { table[1] = g_built_with = 0x104; }

TEST(AnimTam, AmbientTintAndShadeTableBuilders) {
    const c_vector ambient = {0.5f, 1.0f, 0.0f};
    const TAM_services services = {&ambient, FlatBuilder, SchemeBuilder};
    tam_set_services(&services);
    struct {
        uint32_t shading;
        int use_opengl;
        // Code of the builder expected to run, 0 for none. Shading 0x105 gets its builder only
        // with OpenGL off.
        uint32_t built;
    } cases[] = {{0x103, 1, 0x103}, {0x105, 0, 0x104}, {0x105, 1, 0}, {0x102, 0, 0}};
    for (const auto& c : cases) {
        OptionScope tint(&CFG_LGH_USEAMBIENT, 1);
        OptionScope gl(&CFG_GLB_USEOPENGL, c.use_opengl);
        TamScene s;
        s.ice->shading = c.shading;
        // Without this reset, a case that expects no builder would see the code left by the case
        // before.
        g_built_with = 0;
        TamBytes b = IceFile();
        ASSERT_TRUE(ReadTam(b, s.scene));
        tam_update(s.scene, 0);
        // The tint multiplies per component: 0.5 * 0.5, 0.25 * 1 and 1 * 0.
        ExpectVectorNear(s.ice->diffuse, {0.25f, 0.25f, 0.0f}, 0.0);
        EXPECT_EQ(g_built_with, c.built) << std::hex << c.shading;
    }
    // The services refer to locals of this test, so they are withdrawn before it returns.
    tam_set_services(nullptr);
}

TEST(AnimTam, PackedColourStaysInsideItsBytes) {
    TamScene s;
    TamBytes b;
    b.header(0, 0, 1);
    b.material("Ice");
    TamBytes::Frame f = kNoneValid;
    // Too large, negative and not a number. Unclamped, 2.0 would give 510, or 0x1FE, and spill
    // into the neighbouring byte. The expected result is 255 for the first and 0 for the others.
    f.diffuse = {2.0f, -1.0f, std::nanf("")};
    f.diffuse_valid = 1;
    b.frame(0, f);
    ASSERT_TRUE(ReadTam(b, s.scene));
    tam_update(s.scene, 0);
    EXPECT_EQ(s.ice->shade_table[0], 0xFF0000u);
}

TEST(AnimTam, LoadReadsTheCompanionFile) {
    struct {
        const char *tes, *expected;
    } names[] = {{"xmas.tes", "xmas.TAM"},
                 {"scenes.v2/endpart", "scenes.v2/endpart.TAM"},
                 {"a/b.c.tes", "a/b.c.TAM"}};
    for (const auto& n : names) {
        char out[64];
        // Only an extension after the last slash is replaced: the dot in "scenes.v2" stays, and
        // "b.c.tes" loses just its last part.
        ASSERT_TRUE(scene_companion_name(n.tes, "TAM", out, sizeof out));
        EXPECT_STREQ(out, n.expected);
    }
    // "xmas.TAM" has 8 characters and a terminator, so a size of 8 is refused and 9 just fits.
    char tiny[9];
    EXPECT_FALSE(scene_companion_name("xmas.tes", "TAM", tiny, 8));
    EXPECT_TRUE(scene_companion_name("xmas.tes", "TAM", tiny, 9));

    std::string base = testing::TempDir() + "tamload";
    TamScene s;
    // The file isn't there yet, so loading must fail; the remove at the end keeps this true for
    // the next run.
    EXPECT_FALSE(tam_load((base + ".tes").c_str(), s.scene));
    TamBytes bytes = IceFile();
    ASSERT_TRUE(anim_test::WriteFile(base + ".TAM", bytes.data));
    EXPECT_TRUE(tam_load((base + ".tes").c_str(), s.scene));
    ASSERT_NE(s.scene->tam, nullptr);
    // The entry points to the scene's own material, so updates reach what the scene uses.
    EXPECT_EQ(s.scene->tam->materials[0].material, s.ice);
    remove((base + ".TAM").c_str());
}

}  // namespace
