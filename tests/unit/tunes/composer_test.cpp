// The composer: channels of each format, drums sharing the MOD's fourth channel, patterns cut
// at the loop start with the jump back at the end, and effects where the notation asks.

#include <gtest/gtest.h>

#include "tunes/composer.h"

namespace {

SModule Compose(const std::string& format, const std::string& body) {
  STune tune;
  std::string error;
  EXPECT_TRUE(ParseTune("title T\nformat " + format + "\nmeter 4\n" + body, tune, error)) << error;
  SModule m;
  EXPECT_TRUE(ComposeTune(tune, nullptr, 1.0, m, error)) << error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(WriteTuneModule(tune, m, bytes, error)) << error;
  return m;
}

const char* const kSong =
    "section intro\nchords C | F\nharm pad\nbass root\n"
    "section v\nmel c5h ~d5h | e5w\nchords C | G7\nharm pad\narp chip\nbass pulse\ndrums rock\nvib 34\n"
    "song intro @ v v\n";

// Cells of channel ch in the order the song plays them.
std::vector<SCell> Played(const SModule& m, int ch) {
  std::vector<SCell> out;
  for (int o : m.orders) {
    const SPattern& p = m.patterns[size_t(o)];
    for (int r = 0; r < p.rows; ++r) out.push_back(p.cells[size_t(r * m.channels + ch)]);
  }
  return out;
}

TEST(Composer, ChannelsOfEachFormat) {
  EXPECT_EQ(FormatChannels("mod"), 4);
  EXPECT_EQ(FormatChannels("xm"), 12);
  EXPECT_EQ(FormatChannels("it"), 12);
  EXPECT_EQ(FormatChannels("s3m"), 0);
  for (const char* f : {"mod", "xm", "it"}) {
    const SModule m = Compose(f, kSong);
    EXPECT_EQ(m.channels, FormatChannels(f)) << f;
  }
}

TEST(Composer, LoopStartsAPatternAndTheEndJumpsBack) {
  const SModule m = Compose("xm", kSong);
  // intro: 2 bars (32 rows); then v twice, 2 bars each: one 32-row pattern played twice.
  ASSERT_EQ(m.orders.size(), 3u);
  EXPECT_EQ(m.restart, 1);
  EXPECT_EQ(m.patterns[size_t(m.orders[0])].rows, 32);
  const SPattern& last = m.patterns[size_t(m.orders.back())];
  int jumps = 0;
  for (int ch = 0; ch < m.channels; ++ch) {
    const SCell& c = last.cells[size_t((last.rows - 1) * m.channels + ch)];
    if (c.fx == EFx::PosJump) {
      ++jumps;
      EXPECT_EQ(c.param, 1);
    }
  }
  EXPECT_EQ(jumps, 1);
}

TEST(Composer, MelodyEffectsAndModDrumsShareAChannel) {
  const SModule m = Compose("mod", kSong);
  const std::vector<SCell> mel = Played(m, 0);
  EXPECT_EQ(mel[32].note, 72);
  EXPECT_EQ(mel[40].note, 74);
  EXPECT_EQ(mel[40].fx, EFx::TonePorta);  // ~d5
  EXPECT_EQ(mel[48].note, 76);
  EXPECT_EQ(mel[52].fx, EFx::Vibrato);    // a whole note wavers after its first beat
  EXPECT_EQ(mel[52].param, 0x34);
  const std::vector<SCell> chord = Played(m, 1);
  EXPECT_EQ(chord[32].fx, EFx::Arpeggio);  // C: major third and fifth
  EXPECT_EQ(chord[32].param, 0x47);
  EXPECT_EQ(chord[48].param, 0x47);        // G7: its third and fifth
  // Rock groove on one channel: kick on 1, snare on 2, hats between.
  const std::vector<SCell> drums = Played(m, 3);
  const int kick = drums[32].instrument, snare = drums[36].instrument, hat = drums[34].instrument;
  EXPECT_NE(kick, 0);
  EXPECT_NE(snare, 0);
  EXPECT_NE(hat, 0);
  EXPECT_NE(kick, snare);
  EXPECT_NE(kick, hat);
}

TEST(Composer, StabsDieAwayAndStop) {
  const SModule m = Compose("it", "section a\nchords C | F\nharm stab\nsong a\n");
  const std::vector<SCell> h1 = Played(m, 3);
  // Off-beat strikes on rows 2, 6, ...: a note, a slide down on the next row, a note-off.
  EXPECT_GE(h1[2].note, 0);
  EXPECT_EQ(h1[3].fx, EFx::VolSlide);
  EXPECT_EQ(h1[3].param, 0x04);
  EXPECT_EQ(h1[4].note, kNoteOff);
  EXPECT_EQ(h1[0].note, kNoNote);
}

TEST(Composer, FixedPatternLengthCutsAcrossSections) {
  const SModule m = Compose("xm",
                            "pattern 16\nsection a\nchords C:8 | F:12\nsection b\nchords G | C\n"
                            "song a @ b\n");
  // a is 20 rows: 16 + 4; b is 32 rows: 16 + 16, starting its own pattern.
  std::vector<int> rows;
  for (int o : m.orders) rows.push_back(m.patterns[size_t(o)].rows);
  EXPECT_EQ(rows, (std::vector<int>{16, 4, 16, 16}));
  EXPECT_EQ(m.restart, 2);
}

}  // namespace
