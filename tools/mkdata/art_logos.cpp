// art_logos: the lettered pictures: group logo "KORVEX" with its border piece, "PRESENTS", the
// product logo "FROSTEL II" and "MERRY XMAS!". Each word gets a soft glow, an outline and a
// vertical gradient; the icy ones carry snow on their tops and icicles below.
// Needs image, lettering and pictures.

#include <algorithm>
#include <cmath>

#include "lettering.h"
#include "pictures.h"

// The look of one lettering.
struct SLetterStyle {
  SColor top, bottom;  // fill gradient from the top of the box to its bottom
  SColor outline;
  SColor glow;
  float outlineRadius;
  int glowRadius;
  bool snow;      // snow caps on the letters' tops and icicles under them
  float tracking; // extra space between letters, in em
};

static const SLetterStyle kIce = {{0.99f, 1.0f, 1.0f, 1}, {0.33f, 0.62f, 0.93f, 1},
                                  {0.04f, 0.09f, 0.30f, 1}, {0.55f, 0.80f, 1.0f, 0.65f},
                                  4.0f, 10, true, 0.03f};
static const SLetterStyle kRedGold = {{1.0f, 0.42f, 0.36f, 1}, {0.62f, 0.03f, 0.10f, 1},
                                      {1.0f, 0.85f, 0.45f, 1}, {1.0f, 0.75f, 0.35f, 0.8f},
                                      3.0f, 6, false, 0.04f};
static const SLetterStyle kCaption = {{1, 1, 1, 1}, {0.72f, 0.86f, 1.0f, 1}, {0.05f, 0.10f, 0.32f, 1},
                                      {0.55f, 0.80f, 1.0f, 0.7f}, 1.5f, 2, false, 0.12f};
static const SLetterStyle kGreeting = {{1.0f, 0.45f, 0.38f, 1}, {0.78f, 0.06f, 0.12f, 1},
                                       {1, 1, 1, 1}, {1.0f, 0.82f, 0.40f, 0.9f}, 1.5f, 2, false, 0.06f};

// Snow on the tops of the letters: pixels of the word within a wavy depth below an open top.
static SMask SnowCaps(const SMask& word, uint32_t seed) {
  SMask caps(word.w, word.h);
  for (int y = 0; y < word.h; ++y) {
    for (int x = 0; x < word.w; ++x) {
      const int depth = 3 + static_cast<int>(6.0f * Fbm(x, 0, 14.0f, 2, seed));
      caps.at(x, y) = word.at(x, y) * (1.0f - word.get(x, y - depth));
    }
  }
  return DilateMask(caps, 1.2f);
}

// Icicles hanging from the lowest edge of the word, spaced and sized by a hash.
static void DrawIcicles(SImage& img, const SMask& word, uint32_t seed) {
  for (int x = 4; x < word.w - 4; x += 5 + static_cast<int>(7 * Hash01(x, 0, seed))) {
    int bottom = -1;
    for (int y = word.h - 1; y >= 0 && bottom < 0; --y)
      if (word.at(x, y) > 0.5f && word.at(x - 2, y) > 0.5f && word.at(x + 2, y) > 0.5f) bottom = y;
    if (bottom < 0 || Hash01(x, 1, seed) < 0.35f) continue;
    const float len = 7 + 18 * Hash01(x, 2, seed), half = 2.2f + 1.3f * Hash01(x, 3, seed);
    const float fx = x + 0.5f, fy = bottom - 2.0f;
    const std::vector<float> spike = {fx - half, fy, fx + half, fy, fx, fy + len};
    FillShapeWith(img, [&](float px, float py) { return DistPolygon(px, py, spike); },
                  [&](float px, float py) {
                    const float t = (py - fy) / len;
                    SColor c = Mix(Rgb8(235, 248, 255), Rgb8(120, 190, 255), t);
                    c.a = 1.0f - 0.5f * t;
                    return Mix(c, Rgb8(255, 255, 255), px < fx ? 0.5f : 0.0f);
                  },
                  Around(fx, fy + len * 0.5f, len));
  }
}

// Free space kept around the letters of a style inside their box.
static int StyleMargin(const SLetterStyle& st) {
  return static_cast<int>(st.outlineRadius) + std::min(st.glowRadius, 7) + 1;
}

// Paints a coverage mask of picture size in the style: glow, outline, gradient fill (over the
// rows y .. y + h), and snow and icicles for the icy style.
static void PaintStyled(SImage& img, const SMask& word, int y, int h, const SLetterStyle& st) {
  const int margin = StyleMargin(st);
  SMask outline = DilateMask(word, st.outlineRadius);
  SMask glow = outline;
  BlurMask(glow, st.glowRadius);
  PaintMask(img, glow, 0, 0, st.glow);
  PaintMask(img, outline, 0, 0, st.outline);
  PaintMaskWith(img, word, 0, 0, [&](int, int py) {
    return Mix(st.top, st.bottom, std::clamp((py - y - margin) / float(h - 2 * margin), 0.0f, 1.0f));
  });
  if (st.snow) {
    DrawIcicles(img, word, 7);
    PaintMaskWith(img, SnowCaps(word, 3), 0, 0, [](int px, int py) {
      return Mix(Rgb8(255, 255, 255), Rgb8(206, 226, 255), Fbm(px, py, 4.0f, 2, 11) * 0.7f);
    });
  }
}

// Letters a word into the box (x, y, w, h) of the picture in the given style.
static bool DrawWord(SImage& img, const std::string& text, int x, int y, int w, int h,
                     const SLetterStyle& st) {
  SMask box;
  if (!LetterFit(text, w, h, StyleMargin(st), st.tracking, box)) return false;
  SMask word(img.w, img.h);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (x + i < img.w && y + j < img.h) word.at(x + i, y + j) = box.at(i, j);
  PaintStyled(img, word, y, h, st);
  return true;
}

// The Roman numeral two in the box (x, y, w, h): two pillars between a top and a bottom bar.
static void DrawNumeralTwo(SImage& img, int x, int y, int w, int h, const SLetterStyle& st) {
  const float m = static_cast<float>(StyleMargin(st));
  const float x0 = x + m, x1 = x + w - m, y0 = y + m, y1 = y + h - m;
  const float bar = (y1 - y0) * 0.16f, pillar = (x1 - x0) * 0.2f, inset = (x1 - x0) * 0.16f;
  SImage shape(img.w, img.h);
  FillShape(shape, [&](float px, float py) {
    const float top = DistRoundRect(px, py, x0, y0, x1, y0 + bar, 2);
    const float bottom = DistRoundRect(px, py, x0, y1 - bar, x1, y1, 2);
    const float left = DistRoundRect(px, py, x0 + inset, y0, x0 + inset + pillar, y1, 1);
    const float right = DistRoundRect(px, py, x1 - inset - pillar, y0, x1 - inset, y1, 1);
    return std::min(std::min(top, bottom), std::min(left, right));
  }, SColor{1, 1, 1, 1});
  SMask word(img.w, img.h);
  for (size_t i = 0; i < word.v.size(); ++i) word.v[i] = shape.px[i].a;
  PaintStyled(img, word, y, h, st);
}

// The whole group logo, 512 x 256, drawn once and cut into its halves.
static bool GroupLogo(SImage& half, int x0) {
  static SImage logo;
  if (!logo.w) {
    SImage art(512, 256);
    if (!DrawWord(art, "KORVEX", 30, 40, 452, 176, kIce)) return false;
    logo = art;
  }
  half = Crop(logo, x0, 0, 256, 256);
  return true;
}

bool DrawGroupLogoLeft(SImage& img) { return GroupLogo(img, 0); }
bool DrawGroupLogoRight(SImage& img) { return GroupLogo(img, 256); }

bool DrawGroupLogoBorder(SImage& img) {
  const float cx = img.w * 0.5f;
  SImage art(img.w, img.h);
  // A thin frosty line from top to bottom, fading at its ends, with three crystals on it.
  FillShapeWith(art, [&](float x, float y) { return DistSegment(x, y, cx, 14, cx, img.h - 14.0f, 1.2f); },
                [&](float, float y) {
                  const float t = std::fabs(y / img.h - 0.5f) * 2.0f;
                  return SColor{0.75f, 0.88f, 1.0f, 1.0f - t * t};
                });
  const float ys[3] = {52.0f, 128.0f, 204.0f}, rs[3] = {17.0f, 25.0f, 17.0f};
  SMask glow(img.w, img.h);
  for (int i = 0; i < 3; ++i) {
    FillShape(art, [&](float x, float y) { return DistSnowflake(x, y, cx, ys[i], rs[i], 2.4f); },
              Rgb8(16, 34, 96), Around(cx, ys[i], rs[i] + 4));
    FillShape(art, [&](float x, float y) { return DistSnowflake(x, y, cx, ys[i], rs[i] - 1, 1.3f); },
              Rgb8(250, 253, 255), Around(cx, ys[i], rs[i] + 4));
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x)
        glow.at(x, y) = std::max(glow.at(x, y), std::exp(-std::pow(std::hypot(x + 0.5f - cx, y + 0.5f - ys[i]) / rs[i], 2.0f) * 1.5f));
  }
  PaintMask(img, glow, 0, 0, SColor{0.55f, 0.80f, 1.0f, 0.6f});
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) BlendOver(img, x, y, art.at(x, y), 1.0f);
  return true;
}

bool DrawPresents(SImage& img) { return DrawWord(img, "PRESENTS", 0, 0, img.w, img.h, kCaption); }

// The product logo, 512 x 256: "FROSTEL" in ice above a red and gold numeral two.
static bool ProductLogo(SImage& half, int x0) {
  static SImage logo;
  if (!logo.w) {
    SImage art(512, 256);
    if (!DrawWord(art, "FROSTEL", 26, 14, 460, 150, kIce)) return false;
    DrawNumeralTwo(art, 196, 160, 120, 88, kRedGold);
    logo = art;
  }
  half = Crop(logo, x0, 0, 256, 256);
  return true;
}

bool DrawProductLogoLeft(SImage& img) { return ProductLogo(img, 0); }
bool DrawProductLogoRight(SImage& img) { return ProductLogo(img, 256); }

bool DrawMerryXmas(SImage& img) { return DrawWord(img, "MERRY XMAS!", 0, 0, img.w, img.h, kGreeting); }
