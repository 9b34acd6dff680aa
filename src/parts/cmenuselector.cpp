// cmenuselector: the scrolling menu list; see cmenuselector.h.
#include "parts/cmenuselector.h"

#include "music/cmenutext.h"

// Column of the marker glyph, in glyph widths from the list's left end.
#define MARKER_COLUMN 21

// The marker beside the selection line, by row type: text, tune, scroll.
static const char markerGlyph[] = {' ', '*', '@'};

// Bit 0x10 changes every 16 steps. The wrap from 255 to 0 keeps the rhythm, since 256 is eight
// full periods of 32.
uint8_t menuBlinkCounter = 0;

static const Color4ub white = {255, 255, 255, 255};

void CMenuSelector::Init(const CFont* font, float scale, int rowCount, int charactersPerRow, float rowPitch,
                         Vec2f position, Vec2f size, const Color4ub* normal, const Color4ub* highlight)
{
    m_font = font;
    m_scale = scale;
    // The glyph size is read once here, so the font must be set up before the list.
    m_glyphWidth = font->GlyphWidth() * scale;
    m_glyphHeight = font->GlyphHeight() * scale;
    SetColours(normal, highlight);
    m_charactersPerRow = charactersPerRow;
    m_rowCount = rowCount;
    m_rowPitch = rowPitch;
    m_visibleRows = (int)(size.y / rowPitch);
    m_position = position;
    m_size = size;
    m_scrollMin = 0.0f;
    m_scrollMax = rowCount * rowPitch - size.y;
    m_scroll = 0.0f;
    m_top = 0;
    // Drops any fade table, so BuildFadeTable has to be called after Init.
    Release();
}

void CMenuSelector::SetColours(const Color4ub* normal, const Color4ub* highlight)
{
    m_normal = normal ? *normal : white;
    m_highlight = highlight ? *highlight : white;
}

bool CMenuSelector::BuildFadeTable(int length, int fadeIn, int fadeOut, int alpha)
{
    return m_fade.Build(length, fadeIn, fadeOut, alpha);
}

int CMenuSelector::Update(float delta)
{
    m_scroll -= delta;
    if (m_scroll < m_scrollMin) m_scroll = m_scrollMin;
    if (m_scroll > m_scrollMax) m_scroll = m_scrollMax;
    m_top = (int)(m_scroll / m_rowPitch);
    // With pitch 20 and scroll 50, m_top is 2 and the first row starts 10 pixels above the window,
    // so the list moves smoothly between whole rows.
    float y = m_position.y + m_top * m_rowPitch - m_scroll;
    int centre = m_visibleRows / 2;
    bool aboveIsSelectedTune = false;
    for (int i = 0; i < m_visibleRows; ++i) {
        const MenuRow* row = CMenuText::GetRow(m_top + i);
        // Once a table is built its value replaces the alpha given to SetColours. A first row
        // partly scrolled out has a negative offset and takes entry 0.
        if (m_fade.Built()) m_normal.a = m_highlight.a = m_fade.At(y - m_position.y);
        bool selected = i == centre && row->type != MENUROW_TEXT;
        m_font->DrawText(row->text, m_charactersPerRow, m_position.x, y, m_scale, selected ? &m_highlight : &m_normal);
        // The line under the selected tune, its composer, lights up with it.
        if (aboveIsSelectedTune)
            m_font->DrawText(row->text, m_charactersPerRow, m_position.x, y, m_scale, &m_highlight);
        aboveIsSelectedTune = i == centre && row->type == MENUROW_TUNE;
        // Behind the centre test the increment runs once per Update, however many rows are drawn.
        if (i == centre && (++menuBlinkCounter & MENU_BLINK_BIT)) {
            // The range check keeps a type outside the table from indexing past markerGlyph.
            char marker = row->type >= 0 && row->type <= MENUROW_SCROLL ? markerGlyph[row->type] : ' ';
            m_font->DrawGlyph((unsigned char)marker, m_position.x + MARKER_COLUMN * m_glyphWidth, y, m_scale,
                              &m_normal);
        }
        y += m_rowPitch;
    }
    // The centre row is returned even when it is plain text, so the caller must check its type.
    return m_top + centre;
}

void CMenuSelector::Release() { m_fade.Release(); }
