// Tests of the text rules: menu rows and scroll texts, and the sources in data/texts/.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "texts.h"

namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

// A scroll text with the given padding around a body of the given length.
std::string ScrollText(size_t lead, size_t bodyLength, size_t tail, char fill = 'A') {
  return Blanks(lead) + std::string(bodyLength, fill) + Blanks(tail);
}

struct SRowCase {
  const char* what;
  SMenuRowSource row;
  bool ok;
};

TEST(MenuRows, RulesOfOneRow) {
  const SRowCase cases[] = {
      {"blank text row", {"text", "-", Blanks(20)}, true},
      {"tune row in mixed case", {"tune", "xm\\jingle.xm", "Jingle Bells        "}, true},
      {"all menu punctuation", {"text", "-", "-.@ */-.@ */0123456Z"}, true},
      {"mod and it members", {"tune", "xm\\a.mod", Blanks(20)}, true},
      {"scroll row", {"scroll", "help.txt", "Help menu           "}, true},
      {"19 characters", {"text", "-", Blanks(19)}, false},
      {"21 characters", {"text", "-", Blanks(21)}, false},
      {"comma is no menu glyph", {"text", "-", "by A, B             "}, false},
      {"apostrophe is no menu glyph", {"text", "-", "Rock'n roll         "}, false},
      {"tune without folder", {"tune", "jingle.xm", Blanks(20)}, false},
      {"tune of unknown format", {"tune", "xm\\jingle.s3m", Blanks(20)}, false},
      {"tune with empty base name", {"tune", "xm\\.xm", Blanks(20)}, false},
      {"scroll file in a folder", {"scroll", "x/help.txt", Blanks(20)}, false},
      {"text row naming a member", {"text", "xm\\a.xm", Blanks(20)}, false},
      {"unknown type", {"song", "xm\\a.xm", Blanks(20)}, false},
  };
  for (const SRowCase& c : cases) {
    EXPECT_EQ(CheckMenuRow(c.row).empty(), c.ok) << c.what << ": " << CheckMenuRow(c.row);
  }
}

struct SScrollCase {
  const char* what;
  std::string text;
  bool ok;
};

TEST(ScrollTexts, LengthPaddingAndGlyphs) {
  const SScrollCase cases[] = {
      {"shortest", ScrollText(37, 700 - 37 - 67, 67), true},
      {"longest", ScrollText(38, 2000 - 38 - 77, 77), true},
      {"699 characters", ScrollText(37, 699 - 37 - 67, 67), false},
      {"2001 characters", ScrollText(38, 2001 - 38 - 77, 77), false},
      {"36 leading blanks", ScrollText(36, 800, 70), false},
      {"39 leading blanks", ScrollText(39, 800, 70), false},
      {"66 trailing blanks", ScrollText(37, 800, 66), false},
      {"78 trailing blanks", ScrollText(37, 800, 78), false},
      {"lower case counts as capitals", ScrollText(37, 800, 70, 'q'), true},
      {"all scroll punctuation",
       Blanks(37) + std::string(30, 'X') + "-+><!?.,:;\"/*@#$%^&()='" + std::string(700, 'Y') +
           Blanks(70),
       true},
      {"underscore has no glyph", ScrollText(37, 800, 70, '_'), false},
      {"tab has no glyph", ScrollText(37, 800, 70, '\t'), false},
  };
  for (const SScrollCase& c : cases) {
    EXPECT_EQ(CheckScrollText(c.text).empty(), c.ok) << c.what << ": " << CheckScrollText(c.text);
  }
}

TEST(ScrollTexts, FileIsOneLine) {
  const std::string path = testing::TempDir() + "scroll_one_line.txt";
  std::string text, error;
  std::ofstream(path, std::ios::binary) << "  A B  \n";
  ASSERT_TRUE(ReadScrollText(path, text, error)) << error;
  EXPECT_EQ(text, "  A B  ");
  std::ofstream(path, std::ios::binary) << "  A\nB  \n";
  EXPECT_FALSE(ReadScrollText(path, text, error));
  remove(path.c_str());
  EXPECT_FALSE(ReadScrollText(path, text, error));
}

TEST(Sources, MenuRowsAndScrollTextsObeyTheRules) {
  std::vector<SMember> members;
  EXPECT_TRUE(GenerateTexts(SBuildContext{MKDATA_TEST_DATA_DIR}, members));
  EXPECT_TRUE(members.empty());

  std::vector<SMenuRowSource> rows;
  std::string error;
  ASSERT_TRUE(ReadMenuRows(std::string(MKDATA_TEST_DATA_DIR) + "/texts/menurows.txt", rows, error));
  ASSERT_EQ(rows.size(), kMenuRowCount);
  size_t scrolls = 0;
  for (const SMenuRowSource& r : rows) scrolls += r.type == "scroll";
  EXPECT_EQ(scrolls, 8u);
}

TEST(Sources, BrokenSourceFailsTheBuild) {
  const std::string dir = testing::TempDir() + "mkdata_broken";
  std::filesystem::create_directories(dir + "/texts/scroll");
  {
    std::ofstream rows(dir + "/texts/menurows.txt", std::ios::binary);
    for (size_t i = 0; i + 1 < kMenuRowCount; ++i) rows << "text|-|" << Blanks(20) << "\n";
    rows << "scroll|short.txt|Short scroll        \n";
  }
  std::ofstream(dir + "/texts/scroll/short.txt", std::ios::binary) << Blanks(37) << "TOO SHORT\n";
  std::vector<SMember> members;
  EXPECT_FALSE(GenerateTexts(SBuildContext{dir}, members));
  std::ofstream(dir + "/texts/scroll/short.txt", std::ios::binary) << ScrollText(37, 800, 70) << "\n";
  EXPECT_TRUE(GenerateTexts(SBuildContext{dir}, members));
}

}  // namespace
