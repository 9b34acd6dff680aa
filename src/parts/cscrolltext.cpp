// cscrolltext: bitmap fonts, the scroller and the alpha ramp; see cscrolltext.h.
#include "parts/cscrolltext.h"

#include <GL/gl.h>

#include <cstring>

#include "base/diagalloc.h"
#include "render/ctexture.h"
#include "render/vertexbatch.h"

// Corners of a glyph's two triangles as (right, bottom) flags: (x, y), (x, y + h), (x + w, y + h)
// and (x, y), (x + w, y + h), (x + w, y).
static const struct { uint8_t right, bottom; } glyphCorners[6] = {
    {0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0},
};
// The corners are written out in full, two of them twice, so the indices simply count up.
static const uint16_t glyphTriangles[6] = {0, 1, 2, 3, 4, 5};

// The place of a character in this table is its place in the texture: 'H' is row 1, column 0, so
// with cells 31 texels high its origin is (0, 31).
static const char* const scrollFontCells[] = {
    "1234567890ABCDEFG",
    "HIJKLMNOPQRSTUVWX",
    "YZ-+><!?.,:~;\"/*@",
    "#$%~^& ()='",
};
// The menu list draws its markers ' ', '*' and '@' from this table, so they must stay in it; a
// character that is not listed shows the glyph of '1'.
static const char* const menuFontCells[] = {
    "1234567890ABCDEFG",
    "HIJKLMNOPQRSTUVWX",
    "YZ-.@ */",
};

const GlyphLayout scrollFontLayout = {4, scrollFontCells};
const GlyphLayout menuFontLayout = {3, menuFontCells};

uint8_t* BuildAlphaRamp(int length, int fadeIn, int fadeOut, int alpha)
{
    if (length <= 0 || fadeIn < 0 || fadeOut < 0 || fadeIn + fadeOut > length) return nullptr;
    uint8_t* table = (uint8_t*)DIAG_CALLOC(length, 1, "alpha ramp");
    // With ramps of 64 and alpha 255 the step is about 3.98, so entry 1 is 3 and entry 63 is 251.
    // For a ramp length of 0 the step has no use, because its loop does not run.
    float in = (float)alpha / (float)fadeIn, out = (float)alpha / (float)fadeOut;
    for (int i = 0; i < fadeIn; ++i) table[i] = (uint8_t)(int)((float)i * in);
    // The cast keeps only the low eight bits, so alpha must lie in 0..255.
    for (int i = fadeIn; i < length - fadeOut; ++i) table[i] = (uint8_t)alpha;
    // The first falling entry still has the full alpha; the last is one step above 0.
    for (int k = 0; k < fadeOut; ++k) table[length - fadeOut + k] = (uint8_t)(int)((float)(fadeOut - k) * out);
    return table;
}

bool FadeTable::Build(int length, int fadeIn, int fadeOut, int alpha)
{
    // The new ramp is built before the old one is released, so a refused length leaves the held
    // ramp in use.
    uint8_t* table = BuildAlphaRamp(length, fadeIn, fadeOut, alpha);
    if (!table) return false;
    Release();
    m_table = table;
    m_length = length;
    return true;
}

uint8_t FadeTable::At(float offset) const
{
    // A glyph partly past the left edge has a negative offset and takes entry 0. With no ramp held
    // m_length is 0 and the second clamp gives -1, which is why callers check Built first.
    int i = (int)offset;
    if (i < 0) i = 0;
    if (i > m_length - 1) i = m_length - 1;
    return m_table[i];
}

void FadeTable::Release()
{
    DIAG_FREE(m_table);
    m_table = nullptr;
    m_length = 0;
}

bool CFont::Init(const CTexture* texture, int cellX, int cellY, int glyphWidth, int glyphHeight,
                 const GlyphLayout& layout)
{
    if (!texture || !texture->IsTexture()) return false;
    m_texture = texture;
    m_width = (float)texture->GetWidth();
    m_height = (float)texture->GetHeight();
    m_inverseWidth = 1.0f / m_width;
    m_inverseHeight = 1.0f / m_height;
    m_cellX = cellX;
    m_cellY = cellY;
    m_glyphWidth = glyphWidth;
    m_glyphHeight = glyphHeight;
    memset(m_origin, 0, sizeof m_origin);
    for (int row = 0; row < layout.rows; ++row) {
        const char* cells = layout.cells[row];
        for (int column = 0; cells[column]; ++column) {
            unsigned char code = (unsigned char)cells[column];
            // An empty cell still uses up its column, so the characters after it keep their
            // places.
            if (code == GLYPH_CELL_EMPTY) continue;
            m_origin[code][0] = (float)(column * cellX);
            m_origin[code][1] = (float)(row * cellY);
        }
    }
    // Must follow the layout loop, since it copies the origins of the capitals. It also replaces
    // any lower-case entries a layout might have.
    for (int letter = 'a'; letter <= 'z'; ++letter) {
        m_origin[letter][0] = m_origin[letter - 'a' + 'A'][0];
        m_origin[letter][1] = m_origin[letter - 'a' + 'A'][1];
    }
    return true;
}

void CFont::BeginText() const
{
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, m_texture ? m_texture->GetTextureId() : 0);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_DEPTH_TEST);
    BatchSetLayout(BATCH_LAYOUT_UV2_RGBA8);
    BatchSetArrays(BATCH_ARRAY_TEXCOORD | BATCH_ARRAY_COLOR);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The filters apply to the texture bound above, so the bind has to come first. Nearest
    // filtering keeps texels of the next cell from blending into a glyph's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
}

void CFont::EndText() const
{
    // The batch has to be drawn while the font texture and blending are still set.
    BatchFlush();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void CFont::DrawGlyph(unsigned char code, float x, float y, float scale, const Color4ub* colour) const
{
    static const Color4ub white = {255, 255, 255, 255};
    const Color4ub& c = colour ? *colour : white;
    // In the scroll font '2' has its origin at (15, 0) and covers texels 15 to 29 across and 0 to
    // 30 down; the inverse texture size turns these into texture coordinates.
    float u[2] = {m_origin[code][0] * m_inverseWidth, (m_origin[code][0] + m_glyphWidth) * m_inverseWidth};
    float v[2] = {m_origin[code][1] * m_inverseHeight, (m_origin[code][1] + m_glyphHeight) * m_inverseHeight};
    float sx[2] = {x, x + m_glyphWidth * scale};
    float sy[2] = {y, y + m_glyphHeight * scale};

    BatchReserveVertices(6);
    // The 2 counts triangles; the loop below writes six indices for them.
    uint16_t* index = BatchReserveIndices(2);
    // Reserved again: a flush for the indices empties the batch, and the vertices start at 0.
    BatchVertex* vertex = BatchReserveVertices(6);
    for (int k = 0; k < 6; ++k) {
        int right = glyphCorners[k].right, bottom = glyphCorners[k].bottom;
        vertex[k].texcoord[0] = u[right];
        vertex[k].texcoord[1] = v[bottom];
        vertex[k].color.bytes[0] = c.r;
        vertex[k].color.bytes[1] = c.g;
        vertex[k].color.bytes[2] = c.b;
        vertex[k].color.bytes[3] = c.a;
        vertex[k].position[0] = sx[right];
        vertex[k].position[1] = sy[bottom];
        vertex[k].position[2] = 0.0f;
        index[k] = glyphTriangles[k];
    }
    BatchCommit(6, 2, true);
}

void CFont::DrawText(const char* text, int count, float x, float y, float scale, const Color4ub* colour) const
{
    // Exactly `count` characters are read, with no stop at a terminator, so the text must hold at
    // least that many.
    for (int i = 0; i < count; ++i) {
        DrawGlyph((unsigned char)text[i], x, y, scale, colour);
        x += m_glyphWidth * scale;
    }
}

void CScrollText::Init(const CFont* font, const char* text, int length, Vec2f position, int width, float scale,
                       const Color4ub* colour)
{
    m_font = font;
    // The scale must not be 0, because m_advance divides the width below.
    m_scale = scale < 0.0f ? 1.0f : scale;
    m_colour = colour ? *colour : Color4ub{255, 255, 255, 255};
    m_alpha = 255;
    m_advance = font->GlyphWidth() * m_scale;
    m_lineHeight = font->GlyphHeight() * m_scale;
    m_text = text;
    m_length = length;
    m_width = width;
    // One glyph more than fits fills the gap that opens at the right as the text moves left: 476
    // pixels at an advance of 14 give 34 + 1 = 35.
    m_glyphCount = (int)((width + 0.5f) / m_advance) + 1;
    m_position = position;
    // The old fade table goes here, so BuildFadeTable has to be called after Init.
    Release();
    Restart();
}

bool CScrollText::BuildFadeTable(int length, int fadeIn, int fadeOut, int alpha)
{
    return m_fade.Build(length, fadeIn, fadeOut, alpha);
}

void CScrollText::SetText(const char* text, int length)
{
    // m_first still counts in the old text and may lie past the end of a shorter one, so Restart
    // must come before the next Update.
    m_text = text;
    m_length = length;
}

void CScrollText::Restart()
{
    m_first = 0;
    m_offset = 0.0f;
}

void CScrollText::Update(float speed)
{
    float x = m_position.x - m_offset;
    int index = m_first;
    // The base colour stays as given; only the drawn copy carries the faded alpha.
    Color4ub colour = m_colour;
    if (!m_fade.Built()) colour.a = (uint8_t)(m_colour.a * m_alpha / 256);
    for (int n = 0; n < m_glyphCount; ++n) {
        // The ramp value takes the place of the base alpha. Dividing by 256 makes 255 x 255 / 256
        // = 254 the highest alpha drawn.
        if (m_fade.Built()) colour.a = (uint8_t)(m_fade.At(x - m_position.x) * m_alpha / 256);
        m_font->DrawGlyph((unsigned char)m_text[index], x, m_position.y, m_scale, &colour);
        x += m_advance;
        // The wrap also repeats a text that is shorter than the window.
        if (++index >= m_length) index = 0;
    }
    m_offset += speed;
    // At an advance of 14, speed 2 brings up the next character after seven frames. At speed 3 the
    // offsets run 0, 3, 6, 9, 12 and then 0 again with the next character first, so that last move
    // is only 2 pixels.
    if (m_offset >= m_advance) {
        m_offset = 0.0f;
        if (++m_first >= m_length) m_first = 0;
    }
}

void CScrollText::Release() { m_fade.Release(); }
