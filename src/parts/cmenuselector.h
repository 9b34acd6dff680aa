// cmenuselector: the scrolling menu list. The list scrolls smoothly under a fixed selection
// line; the row in the middle of the visible window is the selected one and is drawn in the
// highlight colour (with the line below a selected tune, its composer line), with a blinking
// marker glyph beside it. Rows near the top and bottom of the window fade through an alpha ramp.
// Needs: parts/cscrolltext (CFont, the alpha ramp), music/cmenutext (the row table).
#pragma once

#include <cstdint>

#include "parts/cscrolltext.h"
#include "render/overlay.h"

// The bit of the blink counter that shows the marker and the long-play icon.
#define MENU_BLINK_BIT 0x10

// The blink counter of the front end: one step per frame at the selection line and per frame of
// the long-play icon.
extern uint8_t menuBlinkCounter;

class CMenuSelector {
public:
    // Sets the list up: the font and its scale, the rows that can be scrolled to (0 ..
    // rowCount - 1), characters drawn per row, the row pitch in pixels, the top-left corner and
    // size of the window in pixels, and the colours (white where null). Scroll position 0; the
    // visible rows are size height / pitch, truncated.
    void Init(const CFont* font, float scale, int rowCount, int charactersPerRow, float rowPitch, Vec2f position,
              Vec2f size, const Color4ub* normal, const Color4ub* highlight);
    // Null leaves white (255, 255, 255, 255).
    void SetColours(const Color4ub* normal, const Color4ub* highlight);
    // The alpha by vertical pixel offset in the window (see BuildAlphaRamp). False when the ramp
    // cannot be built; the list then keeps the table it had.
    bool BuildFadeTable(int length, int fadeIn, int fadeOut, int alpha);
    // Scrolls by `delta` (positive moves the list down, toward the first row), held within
    // 0 .. rowCount x pitch - size height; draws the visible rows with the font (between its
    // BeginText and EndText) and returns the selected row.
    int Update(float delta);
    // Frees the fade table.
    void Release();

    // The scroll position and its maximum in pixels, and the rows the window shows.
    float ScrollPosition() const { return m_scroll; }
    float ScrollMaximum() const { return m_scrollMax; }
    int VisibleRows() const { return m_visibleRows; }
    // The first row drawn by the last Update.
    int TopRow() const { return m_top; }

private:
    const CFont* m_font = nullptr;
    float m_scale = 1.0f;
    float m_glyphWidth = 0, m_glyphHeight = 0;
    Color4ub m_normal = {255, 255, 255, 255};
    Color4ub m_highlight = {255, 255, 255, 255};
    int m_charactersPerRow = 0;
    int m_rowCount = 0;
    float m_rowPitch = 0;
    int m_visibleRows = 0;
    Vec2f m_position = {0, 0};
    Vec2f m_size = {0, 0};
    float m_scrollMin = 0, m_scrollMax = 0;
    float m_scroll = 0;
    FadeTable m_fade;  // MenuFadeTab
    int m_top = 0;
};
