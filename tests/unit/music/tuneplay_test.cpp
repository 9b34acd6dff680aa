// tuneplay run as a program: offline WAV rendering, sync reports, errors and usage.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "music_fixture.h"

namespace {

// Runs the tuneplay executable through the shell and checks its exit code, its output streams and
// the WAV it writes. Tuneplay() sends both streams to scratch files, reads them back and returns
// them with the exit code in a ToolRun. The playing tests write a module from MakeMod to disk and
// hold the tool's sync lines against RowStart and its samples against RenderDirect, so the
// expected values come from the music fixture.
struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// The process id keeps test processes running side by side apart; within one process a stem gives
// the same path again.
std::string Scratch(const std::string& stem) {
  return ::testing::TempDir() + "tuneplay_" + std::to_string(getpid()) + "_" + stem;
}

std::string ReadText(const std::string& path) {
  Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs tuneplay with `args`; `environment` is put before the command ("NAME=value ").
ToolRun Tuneplay(const std::string& args, const std::string& environment = "") {
  std::string out = Scratch("stdout"), err = Scratch("stderr");
  // The shell splits `args`, which is how '' in a case below passes an empty argument.
  std::string command = environment + std::string(TUNEPLAY) + " " + args + " >" + out +
                        " 2>" + err;
  int status = std::system(command.c_str());
  // A run without a normal exit gets code -1, which no test expects.
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

// Reads a little-endian number of up to 4 bytes: 44 AC 00 00 gives 0xAC44 = 44100. at + bytes must
// lie within b.
uint32_t LE(const Bytes& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; i++) v |= (uint32_t)b[at + i] << (8 * i);
  return v;
}

TEST(Tuneplay, RendersAWavWithSyncReports) {
  const int speed = 2;
  Bytes mod = MakeMod(2, speed);
  std::string module = Scratch("tune.mod"), wav = Scratch("out.wav");
  FILE* f = std::fopen(module.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(mod.data(), 1, mod.size(), f);
  std::fclose(f);

  // 1:0 is asked for before 0:30 to show that the output follows playing time. The 3 seconds have
  // to reach past the start of row 1:0.
  ToolRun run = Tuneplay("--wav " + wav + " --seconds 3 --volume 40 --sync 1:0 --sync 0:30 " +
                     "--sync 7:0 " + module);
  ASSERT_EQ(run.code, 0) << run.err;
  char expected[128];
  std::snprintf(expected, sizeof expected, "sync 0:30 at %.3f s\nsync 1:0 at %.3f s\n",
                RowStart(0, 30, speed) / 44100.0, RowStart(1, 0, speed) / 44100.0);
  EXPECT_EQ(run.out, expected) << "in the order they fire; 7:0 is never reached";

  Bytes file = ReadFileBytes(wav);
  const uint32_t frames = 44100 * 3;
  // 44 header bytes and 132300 frames of 4 bytes make 529244; the reads below rely on this size.
  ASSERT_EQ(file.size(), 44 + frames * 4);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
  struct Field {
    size_t at;
    int bytes;
    uint32_t value;
  } fields[] = {{4, 4, 36 + frames * 4}, {20, 2, 1},  {22, 2, 2},  {24, 4, 44100},
                {28, 4, 44100 * 4},      {32, 2, 4},  {34, 2, 16}, {40, 4, frames * 4}};
  for (const Field& field : fields) EXPECT_EQ(LE(file, field.at, field.bytes), field.value) << field.at;
  std::vector<int16_t> direct = RenderDirect(mod, frames);
  for (size_t i = 0; i < direct.size(); i++) {
    // The volume is applied in int and truncates towards zero: -101 becomes -4040 / 100 = -40. LE
    // returns that as 0xFFD8, and the cast to int16_t brings the sign back.
    ASSERT_EQ((int16_t)LE(file, 44 + 2 * i, 2), (int16_t)(direct[i] * 40 / 100)) << i;
  }
  std::remove(module.c_str());
  std::remove(wav.c_str());
}

// Played on a device (SDL's dummy driver), the mixing thread takes 1024 frames at a time, so at
// speed 1 rows 0 and 1, or 7 and 8, start within one block; each report still names its own row's
// start, and they come in the order the rows start.
TEST(Tuneplay, DeviceSyncReportsNameTheirOwnRows) {
  const int speed = 1;
  Bytes mod = MakeMod(1, speed);
  std::string module = Scratch("fast.mod");
  FILE* f = std::fopen(module.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(mod.data(), 1, mod.size(), f);
  std::fclose(f);

  ToolRun run = Tuneplay("--seconds 1 --sync 0:8 --sync 0:7 --sync 0:1 --sync 0:0 " + module,
                         "SDL_AUDIODRIVER=dummy ");
  ASSERT_EQ(run.code, 0) << run.err;
  std::string expected;
  for (int row : {0, 1, 7, 8}) {
    char line[64];
    std::snprintf(line, sizeof line, "sync 0:%d at %.3f s\n", row,
                  RowStart(0, row, speed) / 44100.0);
    expected += line;
  }
  EXPECT_EQ(run.out, expected);
  std::remove(module.c_str());
}

TEST(Tuneplay, ErrorsAndUsage) {
  std::string junk = Scratch("junk.xm"), wav = Scratch("junk.wav");
  FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a module, only a few words of text", f);
  std::fclose(f);
  ToolRun rejected = Tuneplay("--wav " + wav + " " + junk);
  EXPECT_EQ(rejected.code, 1);
  EXPECT_EQ(rejected.err, "error: module not loaded\n");
  EXPECT_EQ(Tuneplay("--wav " + wav + " " + Scratch("absent.mod")).code, 1);

  // Code 2 is for a refused command line, 1 for a run that fails later. Nothing here creates
  // x.mod, so 30000 seconds without --wav get as far as code 1; with --wav the length limit
  // decides, as 24348 x 176400 bytes no longer fit in 32 bits.
  struct Case {
    const char* args;
    int code;
  } cases[] = {{"", 2},           {"--wav", 2},        {"--seconds 0 x.mod", 2},
               {"--sync 3 x.mod", 2}, {"--sync 1:x x.mod", 2}, {"--volume ten x.mod", 2},
               {"--bogus x.mod", 2},  {"a.mod b.mod", 2},      {"--help", 0},
               {"--wav '' x.mod", 2},
               // A WAV file's sizes are 32-bit: more than about 24347 s cannot be written.
               {"--wav no-such-folder/x.wav --seconds 30000 x.mod", 2},
               {"--seconds 30000 x.mod", 1}};
  for (const Case& c : cases) EXPECT_EQ(Tuneplay(c.args).code, c.code) << c.args;
  EXPECT_NE(Tuneplay("--help").out.find("usage: tuneplay"), std::string::npos);
  std::remove(junk.c_str());
  std::remove(wav.c_str());
}

}  // namespace
