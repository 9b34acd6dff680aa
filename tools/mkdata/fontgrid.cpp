// fontgrid: the two font grids and lookups in them. Needs nothing but the C library.

#include "fontgrid.h"

#include <cctype>
#include <cstring>

// Seventeen columns at pitch 15 take 255 of 256 texels, and four rows at 31 take 124 of 128.
const SFontGrid kScrollFont = {
    "tex\\scrollfont2.tga", 15, 31, 14, 30, 256, 128,
    {"1234567890ABCDEFG", "HIJKLMNOPQRSTUVWX", "YZ-+><!?.,:~;\"/*@", "#$%~^& ()='"}};

const SFontGrid kMenuFont = {
    "tex\\menufont3.tga", 15, 16, 14, 14, 256, 64,
    {"1234567890ABCDEFG", "HIJKLMNOPQRSTUVWX", "YZ-.@ */", nullptr}};

// Leaves column and row untouched on failure; 'h' becomes 'H' and gives column 0, row 1 in both
// fonts.
bool FontCellOf(const SFontGrid& font, char c, int& column, int& row) {
  const char key = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // Without the zero test, strchr would match the row's terminator and yield a column past its
  // end.
  if (key == kNoGlyph || key == '\0') return false;
  for (int r = 0; r < 4 && font.rows[r]; ++r) {
    const char* hit = strchr(font.rows[r], key);
    if (hit) {
      column = static_cast<int>(hit - font.rows[r]);
      row = r;
      return true;
    }
  }
  return false;
}

bool FontHasGlyph(const SFontGrid& font, char c) {
  int column = 0, row = 0;
  return FontCellOf(font, c, column, row);
}
