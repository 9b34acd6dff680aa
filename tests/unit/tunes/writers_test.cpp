// Round trips of the module writers through libopenmpt (and a load check with xmp): what was
// written is what the player reads, and samples play in tune in every format.

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "tunes/render.h"
#include "tunes/writers.h"

namespace {

// Builds small modules in memory, runs them through each format's writer and checks what
// independent readers make of the bytes. Skeleton supplies samples and instruments, and a test
// adds patterns and orders before calling the writer through its function pointer. The round trip
// compares cells, orders and length as libopenmpt reports them, the tuning test measures the
// rendered pitch, and the last test hands the file to the xmp program. One more test feeds the
// writers modules they must refuse with a message.
typedef bool (*Writer)(const SModule&, std::vector<uint8_t>&, std::string&);

struct SFormatCase {
  const char* type;
  Writer write;
  int channels;
  bool instruments;
};
// The type string has three uses: the type libopenmpt should report, the file extension given to
// xmp, and, by its first letter 'm', the switch to the shorter second pattern of MOD.
const SFormatCase kFormats[] = {
    {"mod", WriteMod, 4, false},
    {"xm", WriteXm, 10, true},
    {"it", WriteIt, 12, true},
};

// A looped sine of the given frequency, 22050 Hz, tuned to MIDI 69 when freq is 440.
SSample Sine(double freq, double root) {
  SSample s;
  s.name = "sine";
  s.rate = 22050;
  s.root = root;
  s.pcm.resize(22050);
  for (size_t i = 0; i < s.pcm.size(); ++i)
    s.pcm[i] = int16_t(12000 * std::sin(2 * M_PI * freq * double(i) / s.rate));
  s.loop = true;
  s.loopStart = 0;
  // For 440 Hz this is 22050 / 440 * 100 = 5011.36, rounded to 5011. Ending on whole periods keeps
  // the wave continuous at the wrap, so the loop adds no false pitch.
  s.loopEnd = uint32_t(std::lround(s.rate / freq * 100));  // 100 whole periods
  return s;
}

// Leaves patterns and orders empty; the caller must set both before writing. Without instruments,
// a cell's instrument number selects the sample directly.
SModule Skeleton(int channels, bool instruments) {
  SModule m;
  m.title = "round trip";
  m.channels = channels;
  m.samples = {Sine(440, 69), Sine(440, 69)};
  m.samples[1].name = "one shot";
  m.samples[1].loop = false;
  if (instruments) {
    SInstrument a;
    a.name = "lead";
    a.sample = 0;
    a.volEnv = {{0, 64}, {10, 48}, {40, 0}};
    a.sustain = 1;
    SInstrument b = a;
    b.name = "shot";
    b.sample = 1;
    m.instruments = {a, b};
  }
  return m;
}

SPattern EmptyPattern(int rows, int channels) {
  SPattern p;
  p.rows = rows;
  // One flat block for all rows, so 64 rows of 10 channels give 640 cells. The channel count has
  // to equal that of the module, which the refusal test breaks on purpose.
  p.cells.resize(size_t(rows) * size_t(channels));
  return p;
}

// Two patterns played as 0 1 0, with notes, volumes and effects in known cells.
SModule Sample(const SFormatCase& f) {
  SModule m = Skeleton(f.channels, f.instruments);
  m.speed = 5;
  m.tempo = 140;
  m.patterns = {EmptyPattern(64, f.channels), EmptyPattern(f.type[0] == 'm' ? 32 : 48, f.channels)};
  m.orders = {0, 1, 0};
  // The patterns must be in place before this call, and must not be replaced while a reference
  // into their cells is in use.
  SCell& a = CellAt(m, 0, 0, 0);
  a.note = 69;
  a.instrument = 1;
  a.volume = 40;
  SCell& b = CellAt(m, 0, 4, 1);
  b.note = 64;
  b.instrument = 2;
  b.fx = EFx::Vibrato;
  b.param = 0x46;
  // The last channel is used so that a writer that drops or shifts channels is noticed.
  SCell& c = CellAt(m, 1, 8, f.channels - 1);
  c.note = 72;
  c.instrument = 1;
  c.fx = EFx::Arpeggio;
  c.param = 0x47;
  CellAt(m, 1, 20, 0).note = kNoteOff;
  return m;
}

// Owns the module handle and releases it at scope end, also when a failed ASSERT leaves the test
// early. A copy would destroy the same handle twice.
struct SLoaded {
  openmpt_module* mod = nullptr;
  ~SLoaded() { openmpt_module_destroy(mod); }
};

// Returns the handle through a parameter because ASSERT_NE needs a function returning void.
void Load(const std::vector<uint8_t>& bytes, SLoaded& loaded) {
  loaded.mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr,
                                                  nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(loaded.mod, nullptr);
}

int Command(openmpt_module* mod, int pattern, int row, int channel, int command) {
  return openmpt_module_get_pattern_row_channel_command(mod, pattern, row, channel, command);
}

// Frequency of the loudest stretch of a mono view of stereo audio, by zero crossings.
double Frequency(const std::vector<float>& pcm, int rate) {
  int crossings = 0;
  for (size_t i = 2; i < pcm.size(); i += 2) {
    // Looks at the left channel only, every second float. A period has two sign changes, so 440 Hz
    // over two seconds gives about 1760 crossings, halved to 880 and divided by 2 s. Silence would
    // add time without crossings and lower the result.
    if ((pcm[i - 2] < 0) != (pcm[i] < 0)) ++crossings;
  }
  return crossings / 2.0 / (double(pcm.size() / 2) / rate);
}

TEST(Writers, RoundTripThroughLibopenmpt) {
  for (const SFormatCase& f : kFormats) {
    SCOPED_TRACE(f.type);
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed ASSERT ends the whole test, so the remaining formats are not tried.
    ASSERT_TRUE(f.write(Sample(f), bytes, error)) << error;
    SLoaded loaded;
    Load(bytes, loaded);
    openmpt_module* mod = loaded.mod;
    const char* type = openmpt_module_get_metadata(mod, "type");
    EXPECT_STREQ(type, f.type);
    // The caller owns strings returned by libopenmpt, so this comes after the comparison.
    openmpt_free_string(type);
    EXPECT_EQ(openmpt_module_get_num_channels(mod), f.channels);
    ASSERT_EQ(openmpt_module_get_num_orders(mod), 3);
    EXPECT_EQ(openmpt_module_get_order_pattern(mod, 0), 0);
    EXPECT_EQ(openmpt_module_get_order_pattern(mod, 1), 1);
    EXPECT_EQ(openmpt_module_get_order_pattern(mod, 2), 0);
    EXPECT_EQ(openmpt_module_get_num_patterns(mod), 2);
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, 0), 64);
    EXPECT_EQ(openmpt_module_get_num_instruments(mod), f.instruments ? 2 : 0);
    // A lower bound, because a MOD header has a fixed table of sample slots however few are
    // filled.
    EXPECT_GE(openmpt_module_get_num_samples(mod), 2);

    // Notes as libopenmpt numbers them (61 is middle C) and instruments as written.
    EXPECT_EQ(Command(mod, 0, 0, 0, OPENMPT_MODULE_COMMAND_NOTE), 70);
    EXPECT_EQ(Command(mod, 0, 0, 0, OPENMPT_MODULE_COMMAND_INSTRUMENT), 1);
    // libopenmpt's numbers are the MIDI note plus one: 64 is read back as 65, and 72 below as 73.
    EXPECT_EQ(Command(mod, 0, 4, 1, OPENMPT_MODULE_COMMAND_NOTE), 65);
    EXPECT_EQ(Command(mod, 0, 4, 1, OPENMPT_MODULE_COMMAND_INSTRUMENT), 2);
    EXPECT_EQ(Command(mod, 0, 4, 1, OPENMPT_MODULE_COMMAND_PARAMETER), 0x46);
    EXPECT_EQ(Command(mod, 1, 8, f.channels - 1, OPENMPT_MODULE_COMMAND_NOTE), 73);
    EXPECT_EQ(Command(mod, 1, 8, f.channels - 1, OPENMPT_MODULE_COMMAND_PARAMETER), 0x47);
    EXPECT_EQ(Command(mod, 1, 8, f.channels - 1, OPENMPT_MODULE_COMMAND_PARAMETER), 0x47);

    // Speed and tempo as written: the header or, for MOD, the first row.
    const double rowSeconds = 2.5 / 140 * 5;
    // MOD plays 64 + 32 + 64 = 160 rows, the others 176. At 2.5 / 140 * 5 = 0.0893 s a row that is
    // about 14.29 s and 15.71 s.
    const double rows = 64 + (f.type[0] == 'm' ? 32 : 48) + 64;
    // The tolerance is smaller than one row, so a single lost or extra row fails, as does a short
    // pattern played to 64 rows.
    EXPECT_NEAR(openmpt_module_get_duration_seconds(mod), rows * rowSeconds, 0.05);
  }
}

TEST(Writers, SamplesPlayInTune) {
  // A4 written once as MIDI 69 and once three octaves higher, which the writers fold into range.
  for (const SFormatCase& f : kFormats) {
    for (int note : {69, 57, 76}) {
      SCOPED_TRACE(std::string(f.type) + " note " + std::to_string(note));
      SModule m = Skeleton(f.channels, f.instruments);
      m.patterns = {EmptyPattern(64, f.channels)};
      m.orders = {0};
      CellAt(m, 0, 0, 0).note = int16_t(note);
      CellAt(m, 0, 0, 0).instrument = 1;
      std::vector<uint8_t> bytes;
      std::string error;
      ASSERT_TRUE(f.write(m, bytes, error)) << error;
      SRenderResult r;
      ASSERT_TRUE(RenderModule(bytes, 44100, 2.0, true, r, error)) << error;
      // Equal temperament: 69 gives 440 Hz, 57 an octave less at 220 Hz, and 76 seven semitones
      // more at about 659.3 Hz.
      const double expected = 440.0 * std::pow(2.0, (note - 69) / 12.0);
      // A semitone is a step of about 6 percent, so 1 percent tells neighbouring notes apart.
      EXPECT_NEAR(Frequency(r.pcm, 44100) / expected, 1.0, 0.01);
    }
  }
}

TEST(Writers, RefuseWhatTheFormatCannotHold) {
  struct SBadCase {
    const char* what;
    Writer write;
    SModule module;
  };
  SModule eightChannelMod = Skeleton(8, false);
  eightChannelMod.patterns = {EmptyPattern(64, 8)};
  eightChannelMod.orders = {0};
  SModule longModPattern = Skeleton(4, false);
  longModPattern.patterns = {EmptyPattern(80, 4)};
  longModPattern.orders = {0};
  SModule missingPattern = Skeleton(10, true);
  missingPattern.patterns = {EmptyPattern(64, 10)};
  missingPattern.orders = {0, 3};
  SModule badLoop = Skeleton(10, true);
  badLoop.patterns = {EmptyPattern(64, 10)};
  badLoop.orders = {0};
  badLoop.samples[0].loopEnd = 999999;
  SModule shortCells = Skeleton(12, true);
  // 640 cells, where 12 channels of 64 rows need 768.
  shortCells.patterns = {EmptyPattern(64, 10)};
  shortCells.orders = {0};
  const SBadCase cases[] = {
      {"8-channel MOD", WriteMod, eightChannelMod},
      {"80-row MOD pattern", WriteMod, longModPattern},
      {"order of a missing pattern", WriteXm, missingPattern},
      {"loop past the end", WriteIt, badLoop},
      {"cells for fewer channels", WriteIt, shortCells},
  };
  for (const SBadCase& c : cases) {
    // Fresh for each case, so an earlier message cannot satisfy the check for a non-empty error.
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(c.write(c.module, bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(Writers, XmpLoadsEveryFormat) {
  for (const SFormatCase& f : kFormats) {
    SCOPED_TRACE(f.type);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(f.write(Sample(f), bytes, error)) << error;
    const std::string path = testing::TempDir() + "writer_test." + f.type;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmp opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 std::streamsize(bytes.size()));
    const std::string command = "xmp --load-only -v --norc " + path + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), p)) output += buffer;
    // Output was read to its end first, so xmp is not cut off while printing. EXPECT instead of
    // ASSERT lets the file removal below still run.
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_NE(output.find("Channels"), std::string::npos) << output;
    EXPECT_NE(output.find(std::to_string(f.channels)), std::string::npos) << output;
    remove(path.c_str());
  }
}

}  // namespace
