// tesdump: the JSON and text forms of a written scene, a frame other than the loaded one, an
// archive member as input, and the exit codes of failures and bad usage.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "archive/cfl.h"
#include "io_fixture.h"

namespace {

// Runs the tesdump program as a separate process on scenes built in memory and checks what it
// prints and the code it exits with. A builder returns the bytes of a scene, write_temp puts them
// in a file, and run_tesdump starts the program on that path and hands back an SRun. The tests
// then search the captured text for fragments instead of parsing it. Exit code 0 stands for
// success, 1 for input that can't be shown and 2 for a wrong command line; -1 comes from the
// helper itself.
struct SRun {
    int code;
    std::string out;
};

// Runs tesdump from the build folder with `arguments`; standard error joins the output.
SRun run_tesdump(const std::string& arguments) {
    const char* build = getenv("FROSTEL_BUILD");
    // Without FROSTEL_BUILD the program is looked for in the current directory. Error messages go
    // to standard error, so the failure tests can find them in `out` only because of the
    // redirection.
    std::string command = std::string(build ? build : ".") + "/tesdump " + arguments + " 2>&1";
    SRun run = {-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
    // The pipe is read to its end first, since closing it early could cut the program off while it
    // still writes. pclose then waits for the exit and returns a wait status, not the exit code.
    int status = pclose(pipe);
    // An end by signal gives -1, and a shell that can't find the program gives 127, so neither
    // passes for the 0, 1 or 2 the tests expect.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = ::testing::TempDir() + name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before another process opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A box moving from x = 0 at frame 0 to x = 10 at frame 10, a camera, a material without a
// texture and no ambient light.
std::vector<uint8_t> moving_box() {
    STesScene d;
    d.materials = {tes_material("Plain")};
    d.meshes = {square_mesh("Box")};
    d.cameras = {tes_camera("Cam")};
    d.frame_start = 0;
    d.frame_end = 20;
    STesNode box = tes_node(0xB002, "Box");
    STesKey k0, k1;
    k1.frame = 10;
    k1.value[0] = 10;
    STesKey s;
    s.value[0] = s.value[1] = s.value[2] = 1;
    box.tracks = {STesTrack{KEY_POS, 0, {k0, k1}}, STesTrack{KEY_SCALE, 0, {s}}};
    d.nodes = {box};
    return tes_write(d);
}

// One record of every listed kind beside the box: a spotlight, a particle emitter, a textured
// material and the ambient light.
std::vector<uint8_t> every_kind() {
    STesScene d;
    STesMaterial snow = tes_material("Snow");
    snow.texture.file = "snow.png";
    d.materials = {snow};
    d.ambient = c_vector{0.25f, 0.5f, 1.0f};
    d.meshes = {square_mesh("Box")};
    STesLight lamp;
    lamp.name = "Lamp";
    lamp.position = {1, 2, 3};
    lamp.color = {1, 0.5f, 0.25f};
    lamp.spot = STesSpot{{0, 0, 0}, 20, 40};
    lamp.inner_range = 1;
    lamp.outer_range = 9;
    d.lights = {lamp};
    STesEmitter chimney;
    chimney.name = "Chimney";
    chimney.system_name = "smoke";
    d.emitters = {chimney};
    d.nodes = {tes_node(0xB002, "Box")};
    return tes_write(d);
}

}  // namespace

// Every list and field of the JSON form, the lists in their order with the ambient light last.
TEST(Tesdump, JsonListsEveryKindOfRecord) {
    std::string path = write_temp("tesdump_every.tes", every_kind());
    SRun run = run_tesdump("--json " + path);
    ASSERT_EQ(run.code, 0) << run.out;
    const char* expected[] = {
        "\"name\": \"Lamp\", \"id\": 3, \"type\": 2, \"position\": [1, 2, 3], "
        "\"target\": [0, 0, 0], \"color\": [1, 0.5, 0.25], \"inner_range\": 1, "
        "\"outer_range\": 9}",
        "\"name\": \"Snow\", \"id\": 0, \"shading\": 256, \"flags\": 0, "
        "\"texture\": \"snow.png\"}",
        "\"name\": \"Chimney\", \"id\": 4, \"system_name\": \"smoke\", "
        "\"world_position\": [0, 0, 0]}",
        "\"ambient\": [0.25, 0.5, 1]\n}",
    };
    // The longer fragments run to the closing brace, which pins the order of the fields and which
    // comes last. The ids don't restart in every list: Lamp has 3 and Chimney 4, though each is
    // alone in its list, so adding records to every_kind can change them.
    for (const char* text : expected) EXPECT_NE(run.out.find(text), std::string::npos) << text;
    size_t previous = 0;
    for (const char* list : {"\"frame_start\"", "\"frame_end\"", "\"objects\"", "\"cameras\"",
                             "\"lights\"", "\"materials\"", "\"particleobjs\"", "\"ambient\""}) {
        size_t at = run.out.find(list);
        // This has to stop the test: npos is the largest size_t, so it would pass the order check
        // below.
        ASSERT_NE(at, std::string::npos) << list;
        EXPECT_GT(at, previous) << list;
        previous = at;
    }
}

TEST(Tesdump, JsonOfTheLoadedScene) {
    std::string path = write_temp("tesdump_box.tes", moving_box());
    SRun run = run_tesdump("--json " + path);
    ASSERT_EQ(run.code, 0) << run.out;
    // Missing single values appear as null, an empty list as []. With no --frame the box stands at
    // its frame 0 key, hence the zero translation.
    const char* expected[] = {
        "\"frame_start\": 0", "\"frame_end\": 20", "\"name\": \"Box\"", "\"numverts\": 4",
        "\"numfaces\": 2", "\"translate\": [0, 0, 0]", "\"name\": \"Cam\"", "\"fov\": 46",
        "\"name\": \"Plain\"", "\"texture\": null", "\"ambient\": null", "\"particleobjs\": []",
        "\"matrix\": [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]",
    };
    for (const char* text : expected) EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST(Tesdump, FrameMovesTheBoxAndTextFormNamesIt) {
    std::string path = write_temp("tesdump_box.tes", moving_box());
    // Frame 5 is halfway between the keys at frames 0 and 10, so x = 10 * 5 / 10 = 5.
    SRun json = run_tesdump("--json --frame 5 " + path);
    ASSERT_EQ(json.code, 0) << json.out;
    EXPECT_NE(json.out.find("\"translate\": [5, 0, 0]"), std::string::npos) << json.out;
    SRun text = run_tesdump("--frame 5 " + path);
    ASSERT_EQ(text.code, 0) << text.out;
    EXPECT_NE(text.out.find("object name=\"Box\""), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("translate=(5, 0, 0)"), std::string::npos) << text.out;
    // frame_end is 20 and is itself out of range.
    SRun outside = run_tesdump("--frame 20 " + path);
    EXPECT_EQ(outside.code, 1);
    EXPECT_NE(outside.out.find("error: invalid frame number"), std::string::npos) << outside.out;
}

TEST(Tesdump, ReadsAnArchiveMember) {
    std::vector<uint8_t> bytes = moving_box();
    std::string archive = ::testing::TempDir() + "tesdump_scenes.dat";
    CFLWriter* writer = CFLWriter::Create(archive.c_str());
    ASSERT_NE(writer, nullptr);
    ASSERT_GT(writer->AddMember("box.tes", bytes.data(), static_cast<uint32_t>(bytes.size()),
                                CFL_ZLIB),
              0u);
    // The archive must be finished before tesdump, a separate process, reads it.
    ASSERT_TRUE(writer->Finish(CFL_ZLIB));
    SRun run = run_tesdump("--json " + archive + ":box.tes");
    ASSERT_EQ(run.code, 0) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"Box\""), std::string::npos) << run.out;
    SRun missing = run_tesdump(archive + ":none.tes");
    EXPECT_EQ(missing.code, 1) << missing.out;
}

TEST(Tesdump, FailuresAndUsage) {
    std::vector<uint8_t> bad = moving_box();
    // Changing this byte is enough for the file to be refused for its version.
    bad[28] = 1;
    std::string old = write_temp("tesdump_old.tes", bad);
    SRun version = run_tesdump(old);
    EXPECT_EQ(version.code, 1);
    EXPECT_NE(version.out.find("error: unsupported version"), std::string::npos) << version.out;

    std::vector<uint8_t> cut = moving_box();
    // Three bytes off the end leave the start intact, so the version is accepted and the failure
    // comes from the missing data.
    cut.resize(cut.size() - 3);
    SRun corrupt = run_tesdump(write_temp("tesdump_cut.tes", cut));
    EXPECT_EQ(corrupt.code, 1);
    EXPECT_NE(corrupt.out.find("error: corrupted file"), std::string::npos) << corrupt.out;

    EXPECT_EQ(run_tesdump("").code, 2);
    // `old` alone gives 1, so a 2 here shows that the bad argument decides the result, not the
    // file.
    EXPECT_EQ(run_tesdump("--frame x " + old).code, 2);
    EXPECT_EQ(run_tesdump("--bogus " + old).code, 2);
    EXPECT_EQ(run_tesdump("--help").code, 0);
}
