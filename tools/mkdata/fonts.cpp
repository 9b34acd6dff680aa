// fonts: one size for all glyphs of a font, chosen so that the ink of the letters and digits on a
// common baseline fills the glyph height; descending letters and symbols that reach further are
// drawn a little smaller, and glyphs wider than the cell are narrowed. Needs fontgrid, lettering and image.

#include "fonts.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "lettering.h"

// Pixels kept free inside the glyph rectangle so that anti-aliased edges stay inside it.
static const float kMargin = 1.0f;

// The character of each defined cell with its column and row. Local to this file: the tune
// generators linked into the same tool have a cell type of their own.
namespace {
struct SGlyphCell {
  char c;
  int column, row;
};
}  // namespace

// The drawable cells of a font (the blank cell holds no ink and is left empty).
static std::vector<SGlyphCell> InkCells(const SFontGrid& font) {
  std::vector<SGlyphCell> cells;
  for (int r = 0; r < 4 && font.rows[r]; ++r) {
    for (int col = 0; font.rows[r][col]; ++col) {
      const char c = font.rows[r][col];
      if (c != kNoGlyph && c != ' ') cells.push_back(SGlyphCell{c, col, r});
    }
  }
  return cells;
}

// True for a glyph that reaches clearly below the baseline (a descender, as on J and Q), more
// than the small overshoot of round letters.
static bool Descends(const SInkBox& ink) {
  return ink.bottom < -0.1f * ink.top;
}

// The shared vertical extent of the letters and digits that sit on the baseline, in font units;
// descending letters and the symbols that reach beyond it are drawn smaller, so that the letters
// can be as large as the cell allows.
static bool CommonExtent(const std::vector<SGlyphCell>& cells, float& top, float& bottom) {
  top = -1e30f;
  bottom = 1e30f;
  for (const SGlyphCell& cell : cells) {
    SInkBox ink;
    if (!GlyphInk(cell.c, ink)) return false;
    if (!isalnum(static_cast<unsigned char>(cell.c)) || Descends(ink)) continue;
    top = std::max(top, ink.top);
    bottom = std::min(bottom, ink.bottom);
  }
  return top > bottom;
}

// The factor (at most 1) that brings a glyph's ink inside the shared extent, about the baseline.
static float FitExtent(const SInkBox& ink, float top, float bottom) {
  float f = 1.0f;
  if (ink.top > top) f = std::min(f, top / ink.top);
  if (ink.bottom < bottom) f = std::min(f, bottom / ink.bottom);
  return f;
}

bool DrawFontAtlas(const SFontGrid& font, SImage& atlas) {
  if (!LetteringReady()) return false;
  const std::vector<SGlyphCell> cells = InkCells(font);
  float top = 0, bottom = 0;
  SInkBox o;
  if (!CommonExtent(cells, top, bottom) || !GlyphInk('O', o)) return false;
  const float upem = LetteringUnitsPerEm();
  const float usableW = font.glyphW - 2 * kMargin, usableH = font.glyphH - 2 * kMargin;
  const float ppemY = usableH * upem / (top - bottom);
  const float ppemBase = std::min(ppemY, usableW * upem / (o.right - o.left));
  SMask cover(font.atlasW, font.atlasH);
  for (const SGlyphCell& cell : cells) {
    SInkBox ink;
    GlyphInk(cell.c, ink);
    // A descending glyph is scaled to the shared height and raised so its descender ends on the
    // shared bottom; any other glyph is scaled about the baseline until it fits.
    const bool descends = Descends(ink);
    const float shrink = descends ? std::min(1.0f, (top - bottom) / (ink.top - ink.bottom))
                                  : FitExtent(ink, top, bottom);
    const float ppemX = std::min(ppemBase * shrink, usableW * upem / (ink.right - ink.left));
    const int x0 = cell.column * font.pitchX, y0 = cell.row * font.pitchY;
    const float raise = descends ? bottom - ink.bottom * shrink : 0.0f;
    const float baseline = y0 + kMargin + (top - raise) * ppemY / upem;
    if (!DrawGlyph(cover, cell.c, ppemX, ppemY * shrink, x0 + font.glyphW * 0.5f, baseline, x0, y0,
                   font.glyphW, font.glyphH)) {
      fprintf(stderr, "mkdata: cannot draw glyph '%c' of %s\n", cell.c, font.member);
      return false;
    }
  }
  atlas = SImage(font.atlasW, font.atlasH, SColor{1, 1, 1, 0});
  for (size_t i = 0; i < atlas.px.size(); ++i) atlas.px[i].a = cover.v[i];
  return true;
}
