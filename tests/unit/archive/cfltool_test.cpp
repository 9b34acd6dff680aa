// cfltool as a user runs it: building an archive, listing, extracting, verifying, and the exit
// codes for refused archives, missing or damaged members and bad usage.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive_fixture.h"

// The code is the tool's exit code, or -1 if it did not exit normally, for example when a signal
// ended it.
struct ToolResult {
    int code;
    std::string out;
    std::string err;
};

// Makes the text one literal shell word, so backslashes and spaces in member names survive. A
// single quote closes the quoted part, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'. An empty argument becomes '' and is still passed.
static std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

static ToolResult RunTool(const std::vector<std::string>& args)
{
    // The variable names the directory that holds cfltool; without it the current directory is
    // used.
    const char* build = getenv("FROSTEL_BUILD");
    std::string command = Quote(std::string(build ? build : ".") + "/cfltool");
    for (const std::string& arg : args) command += " " + Quote(arg);
    std::string outPath = ScratchPath("out.txt"), errPath = ScratchPath("err.txt");
    // The redirections stay outside the quotes so that the shell acts on them. Separate files keep
    // member bytes on standard output apart from error text.
    int status = system((command + " >" + Quote(outPath) + " 2>" + Quote(errPath)).c_str());
    Bytes out = ReadBytes(outPath), err = ReadBytes(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
}

// Writes the bytes to a scratch file and returns its path. One command line can contain several of
// these files, so ScratchPath must give a different path on every call.
static std::string Input(const Bytes& bytes)
{
    std::string path = ScratchPath("input.bin");
    WriteBytes(path, bytes);
    return path;
}

TEST(Cfltool, CreateListExtractVerify)
{
    Bytes snow(6000);
    // Indexing the literal repeats its five characters, which gives text that compresses well.
    for (size_t i = 0; i < snow.size(); ++i) snow[i] = (uint8_t)("snow "[i % 5]);
    Bytes noise = NoiseBytes(3000);
    std::string archive = ScratchPath("tool.dat");
    ToolResult created = RunTool({"create", archive, "Particles\\snow.txt=" + Input(snow),
                                  "noise=" + Input(noise), "empty=" + Input({})});
    ASSERT_EQ(created.code, 0) << created.err;

    ToolResult listed = RunTool({"list", archive});
    ASSERT_EQ(listed.code, 0) << listed.err;
    // Directory order is newest first; best picked ZLIB for the text and None for the noise.
    std::vector<std::string> lines;
    size_t start = 0, end;
    // Only lines that end in a newline are collected, so an unterminated last line would make the
    // count wrong and fail the test.
    while ((end = listed.out.find('\n', start)) != std::string::npos) {
        lines.push_back(listed.out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 3u) << listed.out;
    EXPECT_EQ(lines[0], "empty\t0\t0\t0x00000000\tNone");
    EXPECT_EQ(lines[1], "noise\t3000\t3000\t0x00000000\tNone");
    // The decoded size 6000 is fixed, but the number after it depends on the compressor's output
    // and is left open.
    EXPECT_EQ(lines[2].rfind("Particles\\snow.txt\t6000\t", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\t0x00000001\tZLIB"), std::string::npos) << lines[2];

    std::string out = ScratchPath("extracted.bin");
    ASSERT_EQ(RunTool({"extract", archive, "Particles\\snow.txt", out}).code, 0);
    EXPECT_EQ(ReadBytes(out), snow);
    // With "-" the member goes to standard output, which must then carry its bytes and nothing
    // else.
    ToolResult piped = RunTool({"extract", archive, "noise", "-"});
    ASSERT_EQ(piped.code, 0);
    EXPECT_EQ(Bytes(piped.out.begin(), piped.out.end()), noise);
    EXPECT_EQ(RunTool({"verify", archive}).code, 0);
}

TEST(Cfltool, EncodingArguments)
{
    Bytes data(4000, 7);
    struct Case { std::string encoding; std::string listed; };
    // Parts may come in either order, but the listing puts the delta first. For zlib+delta16 the
    // identifier is 0x00020000 + 1 = 0x00020001. A number is taken as the identifier itself, and
    // "best" is listed as the compressor it settled on, here ZLIB because the input is one
    // repeated byte.
    const Case cases[] = {
        {"zlib+delta16", "0x00020001\tDelta16+ZLIB"},
        {"0x10001", "0x00010001\tDelta8+ZLIB"},
        {"delta32+none", "0x00030000\tDelta32+None"},
        {"none", "0x00000000\tNone"},
        {"best+delta8", "0x00010001\tDelta8+ZLIB"},
    };
    for (const Case& c : cases) {
        std::string archive = ScratchPath("enc.dat");
        ToolResult created = RunTool({"create", archive, "--encoding", c.encoding,
                                      "--dir-encoding", "none", "m=" + Input(data)});
        ASSERT_EQ(created.code, 0) << c.encoding << created.err;
        ToolResult listed = RunTool({"list", archive});
        EXPECT_NE(listed.out.find(c.listed), std::string::npos) << c.encoding << listed.out;
        // The directory was stored without compression.
        Bytes file = ReadBytes(archive);
        // The inner read takes the directory's offset from byte 4 of the file. The outer one reads
        // the encoding identifier at that offset, where 0 means None.
        EXPECT_EQ(GetU32(file, GetU32(file, 4)), 0u) << c.encoding;
        EXPECT_EQ(RunTool({"verify", archive}).code, 0) << c.encoding;
    }
}

TEST(Cfltool, FailuresAndUsage)
{
    std::string archive = ScratchPath("fail.dat");
    Bytes data(2000, 'k');
    // The directory must be stored raw, because the test patches one of its fields in place below.
    ASSERT_EQ(RunTool({"create", archive, "--dir-encoding", "none", "--encoding", "none",
                       "m=" + Input(data)}).code, 0);
    Bytes damaged = ReadBytes(archive);
    // The directory (stored raw) records a decoded size the member does not have.
    PutU32(damaged, GetU32(damaged, 4) + 8, 1999);
    std::string damagedPath = Input(damaged);
    std::string notArchive = Input(TextBytes("hello"));

    struct Case { std::vector<std::string> args; int code; };
    // Exit code 1 means that a well-formed command failed, and 2 that the command line itself was
    // wrong. So 0x01000000 gives 1, since it parses as a number and is refused only when encoding,
    // while "gzip" gives 2. "zlib+none" also gives 2, as it names two compressors.
    const Case cases[] = {
        {{"list", notArchive}, 1},
        {{"verify", notArchive}, 1},
        {{"list", ScratchPath("absent.dat")}, 1},
        {{"extract", archive, "missing", "-"}, 1},
        {{"extract", archive, "M", "-"}, 1},
        {{"verify", damagedPath}, 1},
        {{"extract", damagedPath, "m", "-"}, 1},
        {{"create", ScratchPath("x.dat"), "m=" + ScratchPath("absent.bin")}, 1},
        {{"create", ScratchPath("x.dat"), "--encoding", "0x01000000", "m=" + Input(data)}, 1},
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"list"}, 2},
        {{"list", archive, "extra"}, 2},
        {{"extract", archive, "m"}, 2},
        {{"create", ScratchPath("x.dat")}, 2},
        {{"create", ScratchPath("x.dat"), "noequals"}, 2},
        {{"create", ScratchPath("x.dat"), "--encoding", "gzip", "m=" + archive}, 2},
        {{"create", ScratchPath("x.dat"), "--encoding", "zlib+none", "m=" + archive}, 2},
        {{"create", ScratchPath("x.dat"), "m=" + archive, "--dir-encoding"}, 2},
    };
    for (const Case& c : cases) {
        ToolResult result = RunTool(c.args);
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        EXPECT_EQ(result.code, c.code) << shown;
        // An exit code alone is not enough: each failure must also print something to standard
        // error.
        EXPECT_FALSE(result.err.empty()) << shown;
    }
    // Asking for help succeeds, unlike running without arguments, which gives 2.
    EXPECT_EQ(RunTool({"--help"}).code, 0);
}
