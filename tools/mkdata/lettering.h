// lettering: glyphs and words from DejaVu Sans Bold through FreeType, as coverage masks.
// The font file is the one given to SetLetteringFont, or else the first default location that
// exists. The fonts and the logos are drawn with it. Needs FreeType and image.
#pragma once

#include <string>

#include "image.h"

// Ink box of a glyph in font units (y grows upwards, the baseline is y = 0).
struct SInkBox {
  float left, right, bottom, top;
};

// Uses the font file at path instead of the default locations; "" goes back to the defaults.
void SetLetteringFont(const std::string& path);

// The font file that lettering uses: the one set, otherwise the first default location that
// exists; "" when there is none.
std::string LetteringFontPath();

// Opens the font on first use. False, with a message on standard error, when no font file is
// found or FreeType cannot read it.
bool LetteringReady();

// Font units per em of the open font (LetteringReady must have succeeded).
float LetteringUnitsPerEm();

// The glyph's ink box in font units; false when the font has no glyph for the character.
bool GlyphInk(char c, SInkBox& box);

// Renders one glyph at ppemX x ppemY pixels per em into the mask (coverage added, clamped to
// 1), with the centre of its ink box at x = centreX and its baseline on the pixel row nearest to
// y = baseline, hinted vertically for crisp small sizes, clipped to the rectangle
// [x0, x0 + w) x [y0, y0 + h). False when the glyph cannot be rendered.
bool DrawGlyph(SMask& m, char c, float ppemX, float ppemY, float centreX, float baseline, int x0,
               int y0, int w, int h);

// Letters a word as large as fits a box of w x h pixels less margin on every side, centred,
// with extra spacing between letters of tracking x the size (0 for none). False when the font is
// missing or has no glyph for a character.
bool LetterFit(const std::string& text, int w, int h, int margin, float tracking, SMask& out);
