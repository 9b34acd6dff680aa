// lettering: FreeType access for the data build: one face, opened once, rendered unhinted with
// sub-pixel placement so that every size looks the same shape. Needs FreeType and image.

#include "lettering.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

// Where the distribution installs DejaVu Sans Bold.
static const char* const kDefaultFontPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf",
    "/usr/local/share/fonts/DejaVuSans-Bold.ttf",
};

static std::string g_fontPath;
static FT_Library g_library = nullptr;
static FT_Face g_face = nullptr;

void SetLetteringFont(const std::string& path) { g_fontPath = path; }

std::string LetteringFontPath() {
  if (!g_fontPath.empty()) return g_fontPath;
  for (const char* p : kDefaultFontPaths) {
    if (std::ifstream(p).good()) return p;
  }
  return "";
}

bool LetteringReady() {
  if (g_face) return true;
  const std::string path = LetteringFontPath();
  if (path.empty()) {
    fprintf(stderr, "mkdata: DejaVu Sans Bold not found (give it with --font FILE)\n");
    return false;
  }
  if ((!g_library && FT_Init_FreeType(&g_library) != 0) ||
      FT_New_Face(g_library, path.c_str(), 0, &g_face) != 0) {
    fprintf(stderr, "mkdata: FreeType cannot read %s\n", path.c_str());
    g_face = nullptr;
    return false;
  }
  return true;
}

float LetteringUnitsPerEm() { return static_cast<float>(g_face->units_per_EM); }

bool GlyphInk(char c, SInkBox& box) {
  const FT_UInt index = FT_Get_Char_Index(g_face, static_cast<unsigned char>(c));
  if (index == 0 || FT_Load_Glyph(g_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
    return false;
  }
  const FT_Glyph_Metrics& mt = g_face->glyph->metrics;
  box = SInkBox{static_cast<float>(mt.horiBearingX), static_cast<float>(mt.horiBearingX + mt.width),
                static_cast<float>(mt.horiBearingY - mt.height), static_cast<float>(mt.horiBearingY)};
  return true;
}

// Loads the glyph's outline scaled to ppemX x ppemY pixels per em, unhinted, or with light
// (vertical only) hinting that keeps small glyphs crisp.
static bool LoadScaled(char c, float ppemX, float ppemY, bool hinted = false) {
  const FT_UInt index = FT_Get_Char_Index(g_face, static_cast<unsigned char>(c));
  return index != 0 &&
         FT_Set_Char_Size(g_face, static_cast<FT_F26Dot6>(std::lround(ppemX * 64)),
                          static_cast<FT_F26Dot6>(std::lround(ppemY * 64)), 72, 72) == 0 &&
         FT_Load_Glyph(g_face, index,
                       (hinted ? FT_LOAD_TARGET_LIGHT : FT_LOAD_NO_HINTING) | FT_LOAD_NO_BITMAP) == 0 &&
         g_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// Renders the loaded outline with its origin at (ox, oy) in mask pixels (y down), clipped.
static bool RenderLoaded(SMask& m, float ox, float oy, int x0, int y0, int w, int h) {
  const float ix = std::floor(ox), iy = std::floor(oy);
  FT_GlyphSlot slot = g_face->glyph;
  FT_Outline_Translate(&slot->outline, std::lround((ox - ix) * 64), -std::lround((oy - iy) * 64));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  for (unsigned row = 0; row < bm.rows; ++row) {
    for (unsigned col = 0; col < bm.width; ++col) {
      const int x = static_cast<int>(ix) + slot->bitmap_left + static_cast<int>(col);
      const int y = static_cast<int>(iy) - slot->bitmap_top + static_cast<int>(row);
      if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h || x >= m.w || y >= m.h) continue;
      const float cov = bm.buffer[row * bm.pitch + col] / 255.0f;
      m.at(x, y) = std::min(1.0f, m.at(x, y) + cov);
    }
  }
  return true;
}

bool DrawGlyph(SMask& m, char c, float ppemX, float ppemY, float centreX, float baseline, int x0,
               int y0, int w, int h) {
  SInkBox ink;
  if (!GlyphInk(c, ink) || !LoadScaled(c, ppemX, ppemY, true)) return false;
  const float upem = LetteringUnitsPerEm();
  const float inkCentre = (ink.left + ink.right) * 0.5f * ppemX / upem;
  return RenderLoaded(m, centreX - inkCentre, std::round(baseline), x0, y0, w, h);
}

// Ink extent of a word in font units at one unit per unit, with letters placed by their
// advances plus tracking; xs receives each letter's origin.
static bool LayoutWord(const std::string& text, float tracking, std::vector<float>& xs,
                       SInkBox& box) {
  const float upem = LetteringUnitsPerEm();
  box = SInkBox{1e30f, -1e30f, 1e30f, -1e30f};
  float pen = 0.0f;
  for (char c : text) {
    SInkBox ink;
    if (!GlyphInk(c, ink)) return false;
    xs.push_back(pen);
    if (c != ' ') {
      box = SInkBox{std::min(box.left, pen + ink.left), std::max(box.right, pen + ink.right),
                    std::min(box.bottom, ink.bottom), std::max(box.top, ink.top)};
    }
    pen += g_face->glyph->metrics.horiAdvance + tracking * upem;
  }
  return box.left < box.right;
}

bool LetterFit(const std::string& text, int w, int h, int margin, float tracking, SMask& out) {
  std::vector<float> xs;
  SInkBox box;
  if (!LetteringReady() || !LayoutWord(text, tracking, xs, box)) return false;
  const float upem = LetteringUnitsPerEm();
  const float fitX = (w - 2 * margin) / (box.right - box.left);
  const float fitY = (h - 2 * margin) / (box.top - box.bottom);
  const float s = std::min(fitX, fitY);  // pixels per font unit
  const float left = (w - (box.right - box.left) * s) * 0.5f - box.left * s;
  const float baseline = (h + (box.top - box.bottom) * s) * 0.5f + box.bottom * s;
  out = SMask(w, h);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (!LoadScaled(text[i], s * upem, s * upem) ||
        !RenderLoaded(out, left + xs[i] * s, baseline, 0, 0, w, h)) {
      return false;
    }
  }
  return true;
}
