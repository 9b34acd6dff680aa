// Every tune of the disk as the data build makes it: loads in libopenmpt and xmp, has its
// format and channels, plays at least 60 s before it loops, loops without a gap, peaks at or
// below -1 dBFS, and all lie within 4 dB RMS of each other. The intro tune's syncs fall where
// the intro expects them. Long tune notes sit on the chords under them, and every tune
// lies above its harmony.

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "tunes/composer.h"
#include "tunes/notation.h"
#include "tunes/render.h"
#include "tunes/tunes.h"

namespace {

#define RATE 44100
#define HELD_ROWS 6        // a dotted quarter: a note this long is heard against its chord
#define HARMONY_LOWEST 55  // G3, the lowest note the composer gives the harmony voices

struct SChecked {
  std::string member;
  SRenderResult render;
  double beforeLoopDb = -200, afterLoopDb = -200;  // RMS of the second on each side of the loop
  std::string error;
  bool ok = false;
};

double RmsDb(const std::vector<float>& pcm, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to && i < pcm.size(); ++i) sum += double(pcm[i]) * pcm[i];
  const double rms = std::sqrt(sum / double(to > from ? to - from : 1));
  return rms > 1e-10 ? 20 * std::log10(rms) : -200;
}

// Renders one pass and, separately, the second before and after the loop point.
void Check(const SMember& m, SChecked& c) {
  c.member = m.name;
  c.ok = RenderModule(m.bytes, RATE, 600, false, c.render, c.error);
  if (!c.ok) return;
  openmpt_module* mod = openmpt_module_create_from_memory2(m.bytes.data(), m.bytes.size(), nullptr,
                                                           nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr);
  if (!mod) return;
  openmpt_module_set_repeat_count(mod, 1);
  openmpt_module_set_position_seconds(mod, c.render.seconds - 1.0);
  std::vector<float> pcm(size_t(RATE) * 4);
  const size_t got = openmpt_module_read_interleaved_float_stereo(mod, RATE, RATE * 2, pcm.data());
  openmpt_module_destroy(mod);
  c.beforeLoopDb = RmsDb(pcm, 0, RATE * 2);
  c.afterLoopDb = RmsDb(pcm, RATE * 2, got * 2);
}

class TunesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    SBuildContext context{TUNES_DATA_DIR};
    built_ = GenerateTunes(context, members_);
    checked_.resize(members_.size());
    std::vector<std::thread> workers;
    for (size_t i = 0; i < members_.size(); ++i)
      workers.emplace_back([i]() { Check(members_[i], checked_[i]); });
    for (std::thread& t : workers) t.join();
  }
  static bool built_;
  static std::vector<SMember> members_;
  static std::vector<SChecked> checked_;
};
bool TunesTest::built_ = false;
std::vector<SMember> TunesTest::members_;
std::vector<SChecked> TunesTest::checked_;

std::string Extension(const std::string& name) { return name.substr(name.rfind('.') + 1); }

TEST_F(TunesTest, EveryTuneIsMadeUnderItsMemberName) {
  ASSERT_TRUE(built_);
  ASSERT_EQ(members_.size(), kTuneEntryCount);
  for (size_t i = 0; i < kTuneEntryCount; ++i) EXPECT_EQ(members_[i].name, kTuneEntries[i].member);
}

TEST_F(TunesTest, FormatChannelsLengthAndLoop) {
  ASSERT_TRUE(built_);
  for (const SChecked& c : checked_) {
    SCOPED_TRACE(c.member);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.render.type, Extension(c.member));
    EXPECT_EQ(c.render.channels, FormatChannels(Extension(c.member)));
    EXPECT_TRUE(c.render.warnings.empty()) << c.render.warnings.front();
    EXPECT_GE(c.render.seconds, 60.0);
    // The loop goes on without a gap: music sounds in the second before it and the one after.
    EXPECT_GT(c.beforeLoopDb, -40.0);
    EXPECT_GT(c.afterLoopDb, -40.0);
  }
}

TEST_F(TunesTest, LevelsPeaksAndSpread) {
  ASSERT_TRUE(built_);
  double lowest = 0, highest = -200;
  for (const SChecked& c : checked_) {
    SCOPED_TRACE(c.member);
    EXPECT_LE(c.render.peakDb, -1.0);
    lowest = std::min(lowest, c.render.rmsDb);
    highest = std::max(highest, c.render.rmsDb);
  }
  EXPECT_LE(highest - lowest, 4.0);
  EXPECT_GT(lowest, -30.0);
}

TEST_F(TunesTest, XmpLoadsEveryTune) {
  ASSERT_TRUE(built_);
  for (const SMember& m : members_) {
    SCOPED_TRACE(m.name);
    const std::string path = testing::TempDir() + "tune_test." + Extension(m.name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(m.bytes.data()),
                                                 std::streamsize(m.bytes.size()));
    FILE* p = popen(("xmp --load-only --norc " + path + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof(buffer), p)) output += buffer;
    EXPECT_EQ(pclose(p), 0) << output;
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
    EXPECT_EQ(output.find("arning"), std::string::npos) << output;
    remove(path.c_str());
  }
}

// Without a SoundFont installed every instrument is synthesised; the tunes still meet the levels.
TEST(TunesWithoutFont, SynthesisedInstrumentsKeepTheLevels) {
  for (const char* entry : {"xm\\deck.mod", "xm\\jingle.xm", "xm\\silent.it"}) {
    SCOPED_TRACE(entry);
    std::string source;
    for (size_t i = 0; i < kTuneEntryCount; ++i) {
      if (std::string(kTuneEntries[i].member) == entry) source = kTuneEntries[i].source;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(BuildTune(std::string(TUNES_DATA_DIR) + "/tunes/" + source, entry, nullptr, bytes, error))
        << error;
    SRenderResult r;
    ASSERT_TRUE(RenderModule(bytes, RATE, 600, false, r, error)) << error;
    EXPECT_EQ(r.type, Extension(entry));
    EXPECT_GE(r.seconds, 60.0);
    EXPECT_LE(r.peakDb, -1.0);
    EXPECT_NEAR(r.rmsDb, TUNE_TARGET_RMS_DB, 2.0);
  }
}

TEST(BuildTune, RefusesAMemberOfAnotherFormat) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_FALSE(BuildTune(std::string(TUNES_DATA_DIR) + "/tunes/deck.tune", "xm\\deck.xm", nullptr,
                         bytes, error));
  EXPECT_NE(error.find("mod"), std::string::npos) << error;
  EXPECT_FALSE(BuildTune("no such.tune", "xm\\x.xm", nullptr, bytes, error));
}

TEST_F(TunesTest, IntroSyncsFallOnTheirTimes) {
  ASSERT_TRUE(built_);
  const SMember* intro = nullptr;
  for (const SMember& m : members_) {
    if (m.name == "xm\\dulci.xm") intro = &m;
  }
  ASSERT_NE(intro, nullptr);
  openmpt_module* mod = openmpt_module_create_from_memory2(intro->bytes.data(), intro->bytes.size(),
                                                           nullptr, nullptr, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr);
  ASSERT_NE(mod, nullptr);
  EXPECT_GE(openmpt_module_get_num_orders(mod), 6);
  const struct {
    int order, row;
    double seconds;
  } syncs[] = {{0, 50, 6}, {1, 50, 14}, {3, 0, 23}, {5, 40, 43}};
  for (const auto& s : syncs) {
    EXPECT_EQ(openmpt_module_get_pattern_num_rows(mod, openmpt_module_get_order_pattern(mod, s.order)), 64);
    EXPECT_NEAR(openmpt_module_set_position_order_row(mod, s.order, s.row), s.seconds, 1.0)
        << "order " << s.order << " row " << s.row;
  }
  openmpt_module_destroy(mod);
}

// The pitch classes a chord sounds: its tones and a slash bass.
std::vector<int> ChordTones(const SChord& chord) {
  std::vector<int> tones;
  for (int interval : chord.intervals) tones.push_back((chord.root + interval) % 12);
  if (chord.bass >= 0) tones.push_back(chord.bass);
  return tones;
}

// Held notes of a written line that lie a semitone from a tone of a chord sounding under them
// for at least HELD_ROWS, as "section row N: pitch P over chord root R".
std::vector<std::string> HeldClashes(const SSection& section, const std::vector<SNoteEvent>& line) {
  std::vector<std::string> clashes;
  for (const SNoteEvent& note : line) {
    if (note.pitch < 0 || note.length < HELD_ROWS) continue;
    for (const SChord& chord : section.chords) {
      const int overlap = std::min(note.start + note.length, chord.start + chord.length) -
                          std::max(note.start, chord.start);
      if (chord.root < 0 || overlap < HELD_ROWS) continue;
      for (int tone : ChordTones(chord)) {
        const int apart = (note.pitch - tone + 12) % 12;
        if (apart == 1 || apart == 11) {
          clashes.push_back(section.name + " row " + std::to_string(note.start) + ": pitch " +
                            std::to_string(note.pitch) + " over chord root " +
                            std::to_string(chord.root));
          break;
        }
      }
    }
  }
  return clashes;
}

// Reads and parses the source of kTuneEntries[index].
void ParseSource(size_t index, STune& tune) {
  std::ifstream file(std::string(TUNES_DATA_DIR) + "/tunes/" + kTuneEntries[index].source);
  ASSERT_TRUE(file.good());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::string error;
  ASSERT_TRUE(ParseTune(text, tune, error)) << error;
}

// A melody note held over a chord a semitone from one of its tones rubs against the harmony
// for as long as it lasts; passing notes are shorter than HELD_ROWS and are not looked at.
TEST(TuneSources, HeldNotesFitTheirChords) {
  for (size_t i = 0; i < kTuneEntryCount; ++i) {
    SCOPED_TRACE(kTuneEntries[i].source);
    STune tune;
    ParseSource(i, tune);
    for (const SSection& section : tune.sections) {
      for (const std::string& clash : HeldClashes(section, section.mel)) ADD_FAILURE() << clash;
      for (const std::string& clash : HeldClashes(section, section.cm)) ADD_FAILURE() << clash;
    }
  }
}

// A melody that slips an octave down (a note without its octave digit taken to the nearer
// octave below) sinks under the harmony voices; the tune stays above their lowest note.
TEST(TuneSources, MelodiesStayAboveTheHarmony) {
  for (size_t i = 0; i < kTuneEntryCount; ++i) {
    SCOPED_TRACE(kTuneEntries[i].source);
    STune tune;
    ParseSource(i, tune);
    for (const SSection& section : tune.sections) {
      for (const SNoteEvent& note : section.mel) {
        if (note.pitch >= 0) {
          EXPECT_GE(note.pitch + section.shift, HARMONY_LOWEST)
              << section.name << " row " << note.start;
        }
      }
    }
  }
}

// The check itself: a held B over C major rubs, the same B over G major and a short B do not.
TEST(TuneSources, HeldClashesFindsASemitoneUnderAHeldNote) {
  SSection section;
  section.name = "s";
  section.chords = {{0, 16, 0, {0, 4, 7}, -1}, {16, 16, 7, {0, 4, 7}, -1}};
  const std::vector<SNoteEvent> heldOverC = {{0, 8, 71, false}};
  const std::vector<SNoteEvent> heldOverG = {{16, 8, 71, false}};
  const std::vector<SNoteEvent> passing = {{4, 4, 71, false}};
  EXPECT_EQ(HeldClashes(section, heldOverC).size(), 1u);
  EXPECT_TRUE(HeldClashes(section, heldOverG).empty());
  EXPECT_TRUE(HeldClashes(section, passing).empty());
}

}  // namespace
