// cscrolltext: bitmap fonts and the horizontal scroller. A CFont is a texture holding glyphs on a
// grid, drawn glyph by glyph as two textured triangles into the shared vertex batch; its glyph
// layout (which character sits in which cell) is a table. CScrollText shows a window of glyphs
// from a long text that moves left pixel by pixel, wraps around to its start, has its ends faded
// by an alpha table and can fade as a whole for a change of text. Also the alpha ramp both the
// scroller and the menu list use for their edges.
// Needs: render (vertex batch, CTexture), base (allocation), OpenGL 1.1 with a current context.
#pragma once

#include <cstdint>

#include "render/overlay.h"

class CTexture;

#define FONT_CHARACTERS 256
// A cell of a layout row that holds no glyph.
#define GLYPH_CELL_EMPTY '~'

// A glyph layout: the characters of each grid row, left to right (GLYPH_CELL_EMPTY for a cell
// without a glyph).
struct GlyphLayout {
    int rows;
    const char* const* cells;
};

// The scroll font's 17 x 4 grid and the menu font's 17 x 3 grid.
extern const GlyphLayout scrollFontLayout;
extern const GlyphLayout menuFontLayout;

// An alpha ramp of `length` bytes: entries below `fadeIn` rise as i x (alpha / fadeIn), the
// middle is `alpha`, the last `fadeOut` entries fall as fadeOut x (alpha / fadeOut) down to
// 1 x (alpha / fadeOut), truncated. Returns a new table (DIAG_FREE it), or null when the length
// is not positive, a ramp length is negative or the ramps do not fit (fadeIn + fadeOut > length).
uint8_t* BuildAlphaRamp(int length, int fadeIn, int fadeOut, int alpha);

// An alpha ramp held for lookups by pixel offset: the edge fade of the scroller and the menu list.
class FadeTable {
public:
    FadeTable() = default;
    FadeTable(const FadeTable&) = delete;
    FadeTable& operator=(const FadeTable&) = delete;
    ~FadeTable() { Release(); }

    // Builds the ramp (see BuildAlphaRamp) in place of the one held. False when it cannot be
    // built; the old ramp is then kept.
    bool Build(int length, int fadeIn, int fadeOut, int alpha);
    // True while a ramp is held.
    bool Built() const { return m_table != nullptr; }
    // The entry at `offset` pixels, truncated and held within the ramp. Only while built.
    uint8_t At(float offset) const;
    // Frees the ramp; nothing when none is held.
    void Release();

private:
    uint8_t* m_table = nullptr;
    int m_length = 0;
};

class CFont {
public:
    // False when `texture` is null or holds no live GL texture name. Otherwise takes the texture
    // size, sets every character to the cell at (0, 0) (the glyph of "1"), then places the
    // layout's characters at (column x cellX, row x cellY); lower-case letters share the cells
    // of their capitals. True.
    bool Init(const CTexture* texture, int cellX, int cellY, int glyphWidth, int glyphHeight,
              const GlyphLayout& layout);
    // Starts a run of glyphs: smooth shading, the font texture bound with nearest filtering and
    // modulation, depth test off, alpha blending, vertex batch layout 1 with texture coordinates
    // and colours.
    void BeginText() const;
    // Draws the batch; depth test on, blending off.
    void EndText() const;
    // One glyph with its top-left corner at (x, y), w x scale by h x scale pixels, in `colour`
    // (opaque white when null), as two triangles in the batch.
    void DrawGlyph(unsigned char code, float x, float y, float scale, const Color4ub* colour) const;
    // `count` glyphs of `text` from (x, y), each glyph width x scale further right.
    void DrawText(const char* text, int count, float x, float y, float scale, const Color4ub* colour) const;

    // The glyph size in texels, also its drawn size at scale 1.
    int GlyphWidth() const { return m_glyphWidth; }
    int GlyphHeight() const { return m_glyphHeight; }
    // Texel position of the top-left corner of the glyph of `code`.
    float OriginX(unsigned char code) const { return m_origin[code][0]; }
    float OriginY(unsigned char code) const { return m_origin[code][1]; }

private:
    float m_width = 0, m_height = 0;
    float m_inverseWidth = 0, m_inverseHeight = 0;
    const CTexture* m_texture = nullptr;
    int m_cellX = 0, m_cellY = 0;
    int m_glyphWidth = 0, m_glyphHeight = 0;
    float m_origin[FONT_CHARACTERS][2] = {};
};

class CScrollText {
public:
    // Sets the scroller up on `font` with `text` of `length` characters (at least 1; not copied),
    // the window's left end and top, its width in pixels, the glyph scale (a negative value
    // means 1.0) and the base colour (white when null). Alpha 255, no fade table, restarted.
    void Init(const CFont* font, const char* text, int length, Vec2f position, int width, float scale,
              const Color4ub* colour);
    // The edge fade by pixel offset in the window (see BuildAlphaRamp). False when the ramp
    // cannot be built; the scroller then keeps the table it had.
    bool BuildFadeTable(int length, int fadeIn, int fadeOut, int alpha);
    // A new text (at least 1 character, not copied); call Restart with it.
    void SetText(const char* text, int length);
    // Back to the start of the text.
    void Restart();
    // The overall alpha (255 after Init) that scales every glyph's alpha, for a change of text.
    void SetAlpha(uint8_t alpha) { m_alpha = alpha; }
    uint8_t GetAlpha() const { return m_alpha; }
    // Draws one frame (between the font's BeginText and EndText) and moves the text left by
    // `speed` pixels; a whole glyph scrolled out makes the next character the first, and any
    // pixels beyond the glyph are dropped.
    void Update(float speed);
    // Frees the fade table.
    void Release();

    // Glyphs drawn per frame; pixels the first glyph has moved left (0 .. advance); the index of
    // the character drawn first; glyph width and height x scale.
    int GlyphCount() const { return m_glyphCount; }
    float Offset() const { return m_offset; }
    int First() const { return m_first; }
    float Advance() const { return m_advance; }
    float LineHeight() const { return m_lineHeight; }

private:
    const CFont* m_font = nullptr;
    float m_scale = 1.0f;
    Color4ub m_colour = {255, 255, 255, 255};
    uint8_t m_alpha = 255;
    float m_advance = 0, m_lineHeight = 0;
    const char* m_text = nullptr;
    int m_length = 0;
    int m_glyphCount = 0;
    int m_width = 0;
    Vec2f m_position = {0, 0};
    float m_offset = 0;
    int m_first = 0;
    FadeTable m_fade;  // scrollFadeTab
};
