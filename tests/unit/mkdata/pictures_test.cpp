// Tests of the picture generators: the font atlases on their grids, the picture table against
// the disk's list of pictures, and the TGA and BMP writers' bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

#include "fonts.h"
#include "pictures.h"

namespace {

// Ink rectangle of the alpha inside a region; empty (w = 0) when nothing is there.
struct SInk {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  float peak = 0;
  int w() const { return x1 < x0 ? 0 : x1 - x0 + 1; }
  int h() const { return y1 < y0 ? 0 : y1 - y0 + 1; }
};

SInk InkIn(const SImage& img, int x, int y, int w, int h) {
  SInk ink;
  for (int j = y; j < std::min(img.h, y + h); ++j)
    for (int i = x; i < std::min(img.w, x + w); ++i) {
      const float a = img.at(i, j).a;
      ink.peak = std::max(ink.peak, a);
      if (a > 0.0f) {
        ink.x0 = std::min(ink.x0, i);
        ink.x1 = std::max(ink.x1, i);
        ink.y0 = std::min(ink.y0, j);
        ink.y1 = std::max(ink.y1, j);
      }
    }
  return ink;
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

class FontAtlas : public testing::TestWithParam<const SFontGrid*> {};

TEST_P(FontAtlas, GlyphInEveryDefinedCellAndNothingOutside) {
  const SFontGrid& font = *GetParam();
  SImage atlas;
  ASSERT_TRUE(DrawFontAtlas(font, atlas));
  EXPECT_EQ(atlas.w, font.atlasW);
  EXPECT_EQ(atlas.h, font.atlasH);
  EXPECT_TRUE(IsPowerOfTwo(atlas.w) && IsPowerOfTwo(atlas.h));

  // Alpha only inside the glyph rectangles of cells that hold a visible character.
  std::vector<bool> allowed(atlas.px.size(), false);
  int lettersTop = 1 << 30, lettersBottom = -1;
  for (int r = 0; r < 4 && font.rows[r]; ++r) {
    for (int col = 0; font.rows[r][col]; ++col) {
      const char c = font.rows[r][col];
      const int x = col * font.pitchX, y = r * font.pitchY;
      const SInk ink = InkIn(atlas, x, y, font.glyphW, font.glyphH);
      if (c == kNoGlyph || c == ' ') {
        EXPECT_EQ(ink.peak, 0.0f) << "cell " << col << "," << r << " should be empty";
        continue;
      }
      EXPECT_GT(ink.peak, 0.9f) << "glyph '" << c << "' is missing or faint";
      for (int j = y; j < y + font.glyphH; ++j)
        for (int i = x; i < x + font.glyphW; ++i) allowed[static_cast<size_t>(j) * atlas.w + i] = true;
      if (isalnum(static_cast<unsigned char>(c))) {
        lettersTop = std::min(lettersTop, ink.y0 - y);
        lettersBottom = std::max(lettersBottom, ink.y1 - y);
      }
      if (strchr("HOMXA0", c)) {  // symmetric glyphs: centred within a pixel
        EXPECT_LE(std::abs((ink.x0 - x) - (x + font.glyphW - 1 - ink.x1)), 1) << "glyph '" << c << "'";
      }
      if (c == 'M' || c == 'W') {
        EXPECT_GE(ink.w(), font.glyphW - 2) << "glyph '" << c << "' too narrow";
      }
    }
  }
  for (size_t i = 0; i < atlas.px.size(); ++i) {
    if (!allowed[i]) {
      ASSERT_EQ(atlas.px[i].a, 0.0f) << "ink outside the cells at " << i % atlas.w << "," << i / atlas.w;
    }
    ASSERT_EQ(atlas.px[i].r + atlas.px[i].g + atlas.px[i].b, 3.0f) << "glyphs are white";
  }
  // As large as the cell allows: the letters and digits span the glyph height within a pixel
  // of margin at each end.
  EXPECT_LE(lettersTop, 1);
  EXPECT_GE(lettersBottom, font.glyphH - 2);
}

INSTANTIATE_TEST_SUITE_P(BothFonts, FontAtlas, testing::Values(&kScrollFont, &kMenuFont));

TEST(FontGrid, CellsOfTheLayouts) {
  struct SCase { const SFontGrid* font; char c; bool has; int column, row; };
  const SCase cases[] = {
      {&kScrollFont, '1', true, 0, 0},  {&kScrollFont, 'G', true, 16, 0},
      {&kScrollFont, 'h', true, 0, 1},  {&kScrollFont, ':', true, 10, 2},
      {&kScrollFont, ';', true, 12, 2}, {&kScrollFont, '@', true, 16, 2},
      {&kScrollFont, ' ', true, 6, 3},  {&kScrollFont, '\'', true, 10, 3},
      {&kScrollFont, '_', false, 0, 0}, {&kScrollFont, kNoGlyph, false, 0, 0},
      {&kMenuFont, '.', true, 3, 2},    {&kMenuFont, ' ', true, 5, 2},
      {&kMenuFont, '/', true, 7, 2},    {&kMenuFont, ',', false, 0, 0},
      {&kMenuFont, '+', false, 0, 0},
  };
  for (const SCase& c : cases) {
    int column = -1, row = -1;
    EXPECT_EQ(FontCellOf(*c.font, c.c, column, row), c.has) << c.c;
    if (c.has) {
      EXPECT_EQ(column * 100 + row, c.column * 100 + c.row) << c.c;
    }
  }
}

// The disk's pictures: member, size, file format.
struct SExpected { const char* member; int w, h; EPictureFile file; };
const SExpected kDiskPictures[] = {
    {"wqicon.bmp", 32, 32, kBmp24},          {"tex\\lp_icon.tga", 32, 32, kTga32},
    {"tex\\shadow_menu.tga", 256, 256, kTga32}, {"tex\\cornerlu.tga", 128, 128, kTga32},
    {"tex\\cornerld.tga", 128, 128, kTga32}, {"tex\\cornerrd.tga", 128, 128, kTga32},
    {"tex\\cornerru.tga", 128, 128, kTga32}, {"tex\\scrollfont2.tga", 256, 128, kTga32},
    {"tex\\menufont3.tga", 256, 64, kTga32}, {"tex\\korvex1.tga", 256, 256, kTga32},
    {"tex\\korvex2.tga", 256, 256, kTga32},  {"tex\\korvex3.tga", 64, 256, kTga32},
    {"tex\\presents.tga", 128, 32, kTga32},  {"tex\\wq2logo1.tga", 256, 256, kTga32},
    {"tex\\wq2logo2.tga", 256, 256, kTga32}, {"tex\\endback.bmp", 640, 480, kBmp24},
    {"tex\\flake.tga", 32, 32, kTga32},      {"tex\\present.tga", 256, 256, kTga32},
    {"tex\\endfont.tga", 128, 32, kTga32},   {"tex\\white.bmp", 64, 64, kBmp24},
};

TEST(Pictures, TableHoldsEveryPictureOfTheDisk) {
  std::map<std::string, const SPicture*> rows;
  for (size_t i = 0; i < kPictureCount; ++i) rows[kPictures[i].member] = &kPictures[i];
  EXPECT_EQ(rows.size(), kPictureCount) << "a member appears twice";
  for (const SExpected& e : kDiskPictures) {
    ASSERT_TRUE(rows.count(e.member)) << e.member;
    const SPicture& row = *rows[e.member];
    EXPECT_EQ(row.w * 10000 + row.h, e.w * 10000 + e.h) << e.member;
    EXPECT_EQ(row.file, e.file) << e.member;
  }
  for (size_t i = 0; i < kPictureCount; ++i) {
    const std::string name = kPictures[i].member;
    EXPECT_TRUE(std::none_of(name.begin(), name.end(), [](char c) { return isupper(static_cast<unsigned char>(c)); }))
        << name << ": image members are stored lower case";
  }
}

// Fraction of pixels whose alpha is above the threshold.
float Covered(const SImage& img, float threshold) {
  size_t n = 0;
  for (const SColor& c : img.px) n += c.a > threshold;
  return static_cast<float>(n) / img.px.size();
}

TEST(Pictures, EachLooksAsItShould) {
  std::map<std::string, SImage> img;
  for (size_t i = 0; i < kPictureCount; ++i) ASSERT_TRUE(DrawPicture(kPictures[i], img[kPictures[i].member]));
  // Opaque full-screen and plain pictures; transparent surroundings for the overlays.
  EXPECT_EQ(Covered(img["tex\\endback.bmp"], 0.999f), 1.0f);
  EXPECT_EQ(Covered(img["wqicon.bmp"], 0.999f), 1.0f);
  for (const SColor& c : img["tex\\white.bmp"].px) ASSERT_EQ(c.r + c.g + c.b + c.a, 4.0f);
  const char* overlays[] = {"tex\\lp_icon.tga", "tex\\cornerlu.tga", "tex\\korvex1.tga", "tex\\korvex3.tga",
                            "tex\\presents.tga", "tex\\wq2logo1.tga", "tex\\flake.tga", "tex\\present.tga",
                            "tex\\endfont.tga"};
  for (const char* name : overlays) {
    const SImage& p = img[name];
    const float covered = Covered(p, 0.5f);
    EXPECT_GT(covered, 0.04f) << name << " is nearly empty";
    EXPECT_LT(covered, 0.9f) << name << " has no transparent surroundings";
    EXPECT_LE(ToByte(p.at(p.w - 1, p.h - 1).a), 1) << name << " corner should be clear";
  }
  // The menu shadow: opaque white middle, fully clear border.
  const SImage& shadow = img["tex\\shadow_menu.tga"];
  EXPECT_EQ(shadow.at(128, 128).a, 1.0f);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(shadow.at(i, 0).a + shadow.at(0, i).a + shadow.at(i, 255).a + shadow.at(255, i).a, 0.0f);
  }
  // The corners are one ornament mirrored into each corner.
  const SImage& lu = img["tex\\cornerlu.tga"];
  const struct { const char* name; bool flipX, flipY; } mirrored[] = {
      {"tex\\cornerld.tga", false, true}, {"tex\\cornerrd.tga", true, true}, {"tex\\cornerru.tga", true, false}};
  for (const auto& m : mirrored) {
    const SImage& other = img[m.name];
    for (int y = 0; y < 128; y += 7)
      for (int x = 0; x < 128; x += 5) {
        const SColor& a = lu.at(x, y);
        const SColor& b = other.at(m.flipX ? 127 - x : x, m.flipY ? 127 - y : y);
        ASSERT_EQ(a.a, b.a) << m.name << " at " << x << "," << y;
      }
  }
  EXPECT_GT(lu.at(4, 4).a, 0.9f) << "the ornament sits in the top-left corner";
  EXPECT_EQ(lu.at(124, 124).a, 0.0f);
  // The two logo halves meet without a seam: the glow runs on across the cut.
  const SImage &left = img["tex\\korvex1.tga"], &right = img["tex\\korvex2.tga"];
  float step = 0;
  for (int y = 0; y < 256; ++y) step = std::max(step, std::fabs(left.at(255, y).a - right.at(0, y).a));
  EXPECT_LT(step, 0.5f);
}

TEST(ImageFiles, TgaIsTopDown32BitWithAlpha) {
  SImage img(2, 2);
  img.at(0, 0) = Rgb8(255, 0, 0, 255);
  img.at(1, 0) = Rgb8(0, 255, 0, 128);
  img.at(0, 1) = Rgb8(0, 0, 255, 0);
  img.at(1, 1) = Rgb8(10, 20, 30, 40);
  const std::vector<uint8_t> tga = EncodeTga32(img);
  const std::vector<uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28,
                                         0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 0, 30, 20, 10, 40};
  EXPECT_EQ(tga, expected);
}

TEST(ImageFiles, BmpIsBottomUp24BitWithPaddedRows) {
  SImage img(3, 2, Rgb8(1, 2, 3));
  img.at(0, 0) = Rgb8(255, 0, 0);
  img.at(2, 1) = Rgb8(0, 0, 255);
  const std::vector<uint8_t> bmp = EncodeBmp24(img);
  const uint32_t rowBytes = 12;  // 9 bytes of pixels padded to 12
  ASSERT_EQ(bmp.size(), 54u + 2 * rowBytes);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  const auto u32 = [&](size_t at) { return bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24; };
  EXPECT_EQ(u32(2), bmp.size());
  EXPECT_EQ(u32(10), 54u);
  EXPECT_EQ(u32(18), 3u);
  EXPECT_EQ(u32(22), 2u);
  EXPECT_EQ(bmp[28], 24);
  // First stored row is the bottom one: its last pixel is blue (B, G, R order).
  const std::vector<uint8_t> bottom(bmp.begin() + 54, bmp.begin() + 54 + rowBytes);
  EXPECT_EQ(bottom, (std::vector<uint8_t>{3, 2, 1, 3, 2, 1, 255, 0, 0, 0, 0, 0}));
  const std::vector<uint8_t> top(bmp.begin() + 54 + rowBytes, bmp.end());
  EXPECT_EQ(top, (std::vector<uint8_t>{0, 0, 255, 3, 2, 1, 3, 2, 1, 0, 0, 0}));
}

}  // namespace
