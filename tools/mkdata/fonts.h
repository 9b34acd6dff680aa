// fonts: the two bitmap font atlases, rendered onto the grids of fontgrid with lettering.
// Each glyph is white with the coverage as alpha, as large as its cell allows and centred in
// it; nothing is drawn outside the glyph rectangles. The picture table stores them.
// Needs fontgrid, lettering and image.
#pragma once

#include "fontgrid.h"
#include "image.h"

// Draws the atlas of one font. False when the font file is missing or a glyph cannot be drawn.
bool DrawFontAtlas(const SFontGrid& font, SImage& atlas);
