// fontgrid: the glyph grids of the two bitmap fonts, shared by the font generator and the checks
// of the texts. A grid row lists the characters of its cells from column 0; kNoGlyph marks a cell
// that holds no character. Lower-case letters use the cells of their capitals. Needs nothing.
#pragma once

#include <cstddef>

// Marks an unused cell in a grid row.
const char kNoGlyph = '~';

// One bitmap font: atlas member, grid geometry and the characters of each grid row.
struct SFontGrid {
  const char* member;    // archive member of the atlas
  int pitchX, pitchY;    // distance between neighbouring cells in texels
  int glyphW, glyphH;    // size of one glyph in texels, at the top-left of its cell
  int atlasW, atlasH;    // power-of-two atlas size
  const char* rows[4];   // characters per row, nullptr after the last row
};

extern const SFontGrid kScrollFont;
extern const SFontGrid kMenuFont;

// True when the font has a cell for the character (lower case counts as its capital).
bool FontHasGlyph(const SFontGrid& font, char c);

// Finds the cell of the character; false when the font has none (lower case counts as capital).
bool FontCellOf(const SFontGrid& font, char c, int& column, int& row);
