// The arrangement notation: notes, lengths and relative octaves, chord bars, phrases, section
// copies, and the errors a source can contain.

#include <gtest/gtest.h>

#include "tunes/notation.h"

namespace {

const char* const kHead = "title T\nformat xm\nmeter 4\n";

// ASSERT macros cannot be used in a function that returns a value, so after a failed parse the
// tune is still returned. Callers therefore assert the sizes before they index into it.
STune Parse(const std::string& body) {
  STune t;
  std::string error;
  EXPECT_TRUE(ParseTune(kHead + body, t, error)) << error;
  return t;
}

// A note without a length keeps the last one, and one without an octave goes to the nearest: c
// after g4 is c5, five semitones up rather than seven down. In "as -e" the hold adds 2 rows to 1,
// giving 3. The line ends at 38 + 10 = 48 rows, the same as its three chord bars.
TEST(Notation, NotesLengthsAndRelativeOctaves) {
  const STune t = Parse(
      "section a\n"
      "mel c4q e g c | bb4e. as -e r:4 | ~f#4h. g,:10\n"
      "chords C | C | C\n"
      "song a\n");
  ASSERT_EQ(t.sections.size(), 1u);
  const std::vector<SNoteEvent>& m = t.sections[0].mel;
  struct SExpect {
    int start, length, pitch;
    bool slide;
  };
  // c4 e4 g4 c5 | b-flat4 (held on) a4 rest | f#4 slid into, then g3 (nearest g moved down)
  const SExpect expected[] = {{0, 4, 60, false},  {4, 4, 64, false},  {8, 4, 67, false},
                              {12, 4, 72, false}, {16, 3, 70, false}, {19, 3, 69, false},
                              {22, 4, -1, false}, {26, 12, 66, true}, {38, 10, 55, false}};
  ASSERT_EQ(m.size(), sizeof(expected) / sizeof(expected[0]));
  for (size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m[i].start, expected[i].start);
    EXPECT_EQ(m[i].length, expected[i].length);
    EXPECT_EQ(m[i].pitch, expected[i].pitch);
    EXPECT_EQ(m[i].slide, expected[i].slide);
  }
}

TEST(Notation, ChordBarsShareWhatIsLeft) {
  const STune t = Parse(
      "section a\n"
      "chords C | Am:h G7 F | D/F# % | Bbmaj7:12 N:8\n"
      "song a\n");
  const std::vector<SChord>& c = t.sections[0].chords;
  ASSERT_EQ(c.size(), 8u);
  EXPECT_EQ(c[0].length, 16);
  EXPECT_EQ(c[1].length, 8);  // Am:h
  EXPECT_EQ(c[2].length, 4);  // G7 and F share the other half
  // The bar starts at 16, Am takes 8 rows and G7 takes 4, so F begins at 16 + 8 + 4 = 28.
  EXPECT_EQ(c[3].start, 28);
  EXPECT_EQ(c[1].intervals, (std::vector<int>{0, 3, 7}));
  EXPECT_EQ(c[2].intervals, (std::vector<int>{0, 4, 7, 10}));
  EXPECT_EQ(c[4].root, 2);  // D over F#
  EXPECT_EQ(c[4].bass, 6);
  EXPECT_EQ(c[5].root, 2);  // % repeats it
  EXPECT_EQ(c[5].bass, 6);
  EXPECT_EQ(c[6].root, 10);
  EXPECT_EQ(c[6].intervals, (std::vector<int>{0, 4, 7, 11}));
  EXPECT_EQ(c[6].length, 12);  // a held bar longer than the meter
  EXPECT_EQ(c[7].root, -1);
  // The last bar counts with its written lengths, 12 + 8 = 20, and not as 16.
  EXPECT_EQ(t.sections[0].length, 16 + 16 + 16 + 20);
}

// Section b takes over the notes, drums and fill of a, then its own lines replace single settings;
// the flute must not reach back into a. The song holds section indices, and loopAt is the position
// in that list of the entry after @.
TEST(Notation, PhrasesSectionCopiesAndSong) {
  const STune t = Parse(
      "use mel=oboe\n"
      "phrase P c4q d e f\n"
      "section a\n"
      "mel $P | $P\n"
      "chords C | G\n"
      "drums rock fill\n"
      "section b : a\n"
      "use mel=flute\n"
      "shift 2\n"
      "song a @ b a\n");
  ASSERT_EQ(t.sections.size(), 2u);
  EXPECT_EQ(t.sections[0].mel.size(), 8u);
  EXPECT_EQ(t.sections[0].use[ROLE_MEL], "oboe");
  EXPECT_EQ(t.sections[1].use[ROLE_MEL], "flute");
  EXPECT_EQ(t.sections[1].mel.size(), 8u);
  EXPECT_EQ(t.sections[1].drums, "rock");
  EXPECT_TRUE(t.sections[1].fill);
  EXPECT_EQ(t.sections[1].shift, 2);
  EXPECT_EQ(t.song, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(t.loopAt, 1);
}

TEST(Notation, ErrorsNameTheLine) {
  struct SCase {
    const char* body;
    const char* says;
  };
  // Each case pairs a source with a piece of text its message must contain. In the second, the
  // melody lasts 32 rows over 16 rows of chords; in the last, a dotted sixteenth would need one
  // and a half rows.
  const SCase cases[] = {
      {"section a\nmel c4q x\nchords C\nsong a\n", "line 5"},  // after the three lines of kHead
      {"section a\nmel c4w c\nchords C\nsong a\n", "differ"},
      {"section a\nchords Cx7\nsong a\n", "chord"},
      {"section a\nchords C:q:q\nsong a\n", "chord"},
      {"section a\nchords C\nharm waltzing\nsong a\n", "style"},
      {"section a\nchords C\nuse mel=kazoo\nsong a\n", "instrument"},
      {"section a\nchords C\nuse tuba=oboe\nsong a\n", "role"},
      {"section a\nchords C\nvol mel=99\nsong a\n", "range"},
      {"section a\nchords C\nsong b\n", "no section"},
      {"section a\nchords C\nsong a @\n", "loop"},
      {"section a\nchords C\n", "no song"},
      {"section a : z\n", "copy"},
      {"mel c4q\n", "outside a section"},
      {"section a\nmel $Q\n", "phrase"},
      {"bogus 1\n", "unknown directive"},
      {"tempo 9\n", "number"},
      {"section a\nmel - c4q\nchords C\nsong a\n", "note"},
      {"section a\nmel c4s.\nchords C\nsong a\n", "note"},
  };
  for (const SCase& c : cases) {
    STune t;
    std::string error;
    EXPECT_FALSE(ParseTune(kHead + std::string(c.body), t, error)) << c.body;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.body << " gave: " << error;
  }
}

}  // namespace
