// cfrontend: the front end menu overlay; see cfrontend.h.
#include "parts/cfrontend.h"

#include <GL/gl.h>

#include "base/log.h"
#include "music/cmenutext.h"
#include "parts/cmenuselector.h"
#include "parts/cscrolltext.h"
#include "parts/partstate.h"
#include "render/ctexture.h"
#include "render/overlay.h"

// Loads, draws and frees the menu overlay. Load fills a texture table and builds two fonts from
// it; the scroller and the menu list then keep pointers to those fonts, so the textures must stay
// alive while drawing goes on. Draw paints the panel if it is shown, scrolls the list and passes
// the selected row to the tune table and to SelectScroll, which swaps the scroller's text once the
// old one has faded. During long play the tune table gets at the list through menuHooks instead.
// Load must succeed before Draw, and Free clears the hooks before it releases what they reach.
#define MENU_SCROLL_ROWS 101     // rows 0..100 can be scrolled to
#define MENU_ROW_PITCH 20.0f     // in the 640 x 480 layout
#define MENU_VISIBLE_ROWS 13
#define MOUSE_SCROLL_FACTOR 5.0f
#define SCROLL_GLYPHS 34         // glyph widths in the scroller's window
#define SCROLL_WIDE_SCALE 1.2142857f  // 17 / 14, the scroll font at 800 x 600
#define TEXT_FADE_STEP 5
#define CORNER_SIZE 128.0f

// The textures of the front end, in load order (the menu font last, after the scroll font is set
// up).
enum {
    // The loop in Load runs up to TEX_MENU_FONT, so an entry added before that one is loaded too.
    // textureNames must keep the same order.
    TEX_LP_ICON, TEX_SHADOW, TEX_CORNER_LU, TEX_CORNER_LD, TEX_CORNER_RD, TEX_CORNER_RU, TEX_SCROLL_FONT,
    TEX_MENU_FONT, TEX_COUNT
};

// A font of the front end: its texture, grid and layout, and the text of its failure.
struct FontSetup {
    int texture;
    // The cell size is the grid step in the texture; the glyph size is the part of the cell that
    // is drawn.
    int cellX, cellY, glyphWidth, glyphHeight;
    const GlyphLayout* layout;
    const char* failure;
};

// A corner ornament: its texture and where it sits, as 0 (left or top) or 1 (right or bottom).
struct CornerPlace {
    int texture;
    int right, bottom;
};

// A scroll text change waiting for the old text to fade out.
struct ScrollChange {
    // While this is true a further confirmed row is ignored, so text and length stay those of the
    // first choice.
    bool pending;
    const char* text;
    int length;
};

static const char* const textureNames[TEX_COUNT] = {
    "tex\\lp_icon.tga",  "tex\\shadow_menu.tga", "tex\\cornerLU.tga",    "tex\\cornerLD.tga",
    "tex\\cornerRD.tga", "tex\\cornerRU.tga",    "tex\\scrollfont2.tga", "tex\\menufont3.tga",
};

static const CornerPlace cornerPlaces[] = {
    {TEX_CORNER_LU, 0, 0}, {TEX_CORNER_LD, 0, 1}, {TEX_CORNER_RD, 1, 1}, {TEX_CORNER_RU, 1, 0},
};

// A 14 x 30 glyph in a 15 x 31 cell leaves one texel between neighbours in each direction.
static const FontSetup scrollFontSetup = {TEX_SCROLL_FONT, 15, 31, 14, 30, &scrollFontLayout,
                                          "Error initializing scrollFont..."};
static const FontSetup menuFontSetup = {TEX_MENU_FONT, 15, 16, 14, 14, &menuFontLayout,
                                        "Error initializing menuFont..."};

static const Color4ub white = {255, 255, 255, 255};
static const Color4ub panelColour = {10, 10, 10, 100};
static const Color4ub highlightColour = {120, 180, 220, 255};

unsigned char panelVisible = 1;
float scrollSpeed = 2.0f;
int selectedRow = 0;

static CTexture* textures[TEX_COUNT];
static CFont scrollFont;
static CFont menuFont;
static CScrollText scroller;
static CMenuSelector menuSelector;

static ScrollChange scrollChange;

// The menu as the long-play step of the tune table sees it.
static const MenuHooks menuHooks = {
    [](float delta) { return selectedRow = menuSelector.Update(delta); },
    [] { return panelVisible != 0; },
    [] { return selectedRow; },
    [] { return scaleX; },
};

CTexture* LoadPartTexture(const char* path)
{
    // The upload is tried only after a good load, and a failure of either deletes the object here,
    // so the caller owns nothing when the result is null.
    CTexture* texture = new CTexture();
    if (texture->LoadFromFile(path, nullptr, 0, 0) && texture->UploadToGL()) return texture;
    delete texture;
    LogMessage("\nError loading texture!");
    return nullptr;
}

// Null is stored on failure too, so the table never holds a pointer to a deleted texture.
static bool LoadTexture(int index) { return (textures[index] = LoadPartTexture(textureNames[index])) != nullptr; }

static bool SetUpFont(CFont& font, const FontSetup& setup)
{
    if (font.Init(textures[setup.texture], setup.cellX, setup.cellY, setup.glyphWidth, setup.glyphHeight,
                  *setup.layout))
        return true;
    LogMessage("%s", setup.failure);
    return false;
}

static void SetUpScroller(const MenuRow* first)
{
    float scale = scaleX > 1.0f ? SCROLL_WIDE_SCALE : 1.0f;
    // At scale 1 the window is 34 glyphs of 14 pixels, 476 pixels in all.
    int width = (int)(scale * scrollFontSetup.glyphWidth * SCROLL_GLYPHS);
    scroller.Init(&scrollFont, first->scrollText, first->scrollLength, Vec2f{70.0f * scaleX, 430.0f * scaleY},
                  width, scale, &white);
    // Init drops any fade table, so this has to follow it. In a 476-pixel window the alpha rises
    // over 64 pixels, stays at 255 for 348 and falls over the last 64.
    scroller.BuildFadeTable(width, 64, 64, 255);
}

static void SetUpMenu()
{
    float pitch = MENU_ROW_PITCH * scaleY;
    Vec2f size = {200.0f * scaleX, MENU_VISIBLE_ROWS * MENU_ROW_PITCH * scaleY};
    // At scale 1 the list scrolls by at most 101 x 20 - 260 = 1760 pixels, or 88 rows. The
    // selection line is row 6 of the window, so the rows that can be selected run from 6 to 94.
    menuSelector.Init(&menuFont, scaleX, MENU_SCROLL_ROWS, MENU_TEXT_WIDTH, pitch, Vec2f{40.0f * scaleX, 70.0f * scaleY},
                      size, nullptr, nullptr);
    menuSelector.SetColours(&white, &highlightColour);
    // At scale 1 this gives 260 - 18 = 242 entries: 100 rising, 42 full and 100 falling. The last
    // visible row starts at offset 240 at most, still inside the table.
    menuSelector.BuildFadeTable((int)(size.y - (int)(pitch - 2.0f)), 100, 100, 255);
}

bool CFrontEnd::Load()
{
    if (!CMenuText::Initialise()) {
        LogMessage("Error initializing CMenuText()!");
        return false;
    }
    // Textures loaded before a failure stay in the table until Free deletes them.
    for (int i = 0; i < TEX_MENU_FONT; ++i)
        if (!LoadTexture(i)) return false;
    if (!SetUpFont(scrollFont, scrollFontSetup)) return false;
    if (!LoadTexture(TEX_MENU_FONT) || !SetUpFont(menuFont, menuFontSetup)) return false;
    const MenuRow* first = CMenuText::GetRow(MENU_ROW_FIRST_SCROLL);
    // The scroller has to start with a real scroll text, so a first row of another type is refused
    // before it is set up.
    if (first->type != MENUROW_SCROLL) {
        LogMessage(" Can't select first scrolltext pos. %d!", MENU_ROW_FIRST_SCROLL);
        return false;
    }
    SetUpScroller(first);
    SetUpMenu();
    // Set last, when the menu list that the hooks use is ready.
    CMenuText::SetMenuHooks(menuHooks);
    return true;
}

// A confirmed scroll row starts a text change; a pending change fades the old text out by 5 a
// frame, then starts the new text from its beginning at full strength.
static void SelectScroll(int select, int row)
{
    const MenuRow* entry = CMenuText::GetRow(row);
    if (select && entry->type == MENUROW_SCROLL) {
        LogMessage("\n selected = %d, '%s'\n", row, entry->text);
        if (!scrollChange.pending) scrollChange = ScrollChange{true, entry->scrollText, entry->scrollLength};
    }
    if (!scrollChange.pending) return;
    int alpha = scroller.GetAlpha();
    if (alpha > 0) {
        // From 255 in steps of 5 the alpha reaches 0 after 51 calls, and the 52nd swaps the text.
        // The comparison keeps the value from wrapping below 0.
        scroller.SetAlpha((uint8_t)(alpha > TEXT_FADE_STEP ? alpha - TEXT_FADE_STEP : 0));
        return;
    }
    scroller.SetText(scrollChange.text, scrollChange.length);
    scroller.Restart();
    scroller.SetAlpha(255);
    scrollChange.pending = false;
}

void DrawScreenFade(float fade)
{
    // The fade must lie in 0..1: 0.5 gives alpha 127, but 1.01 would give 257, which uint8_t
    // stores as 1.
    if (fade != 0.0f)
        DrawQuad(Vec2f{0.0f, 0.0f}, Vec2f{screenWidth, screenHeight}, Color4ub{0, 0, 0, (uint8_t)(int)(fade * 255.0f)});
}

static void DrawPanel()
{
    DrawQuad(Vec2f{40.0f * scaleX, 420.0f * scaleY}, Vec2f{570.0f * scaleX, 46.0f * scaleY}, panelColour);
    glColor4ub(255, 255, 255, 255);
    scrollFont.BeginText();
    scroller.Update(scrollSpeed);
    // Draws the batched glyphs while the scroll font is still bound, before the quads below use
    // other textures.
    scrollFont.EndText();
    DrawTexturedQuad(Vec2f{20.0f * scaleX, 60.0f * scaleY},
                     Vec2f{430.0f * scaleX, (MENU_VISIBLE_ROWS * MENU_ROW_PITCH + 90.0f) * scaleY}, textures[TEX_SHADOW],
                     &panelColour);
    // This step counts only during long play, and menuSelector.Update advances the same counter.
    // One step a frame gives phases of 16 frames, two steps give 8.
    if (longPlay && (menuBlinkCounter++ & MENU_BLINK_BIT))
        DrawTexturedQuad(Vec2f{360.0f * scaleX, 340.0f * scaleY}, Vec2f{32.0f * scaleX, 32.0f * scaleY},
                         textures[TEX_LP_ICON], &white);
}

void DrawScreenCorners()
{
    Vec2f size = {CORNER_SIZE * scaleX, CORNER_SIZE * scaleY};
    for (const CornerPlace& corner : cornerPlaces) {
        // The intro draws the corners as well; a slot is null before Load and after Free.
        if (!textures[corner.texture]) continue;
        Vec2f position = {corner.right ? screenWidth - size.x : 0.0f, corner.bottom ? screenHeight - size.y : 0.0f};
        DrawTexturedQuad(position, size, textures[corner.texture], &white);
    }
}

void CFrontEnd::Draw(int select, float delta)
{
    if (panelVisible) DrawPanel();
    menuFont.BeginText();
    if (longPlay) {
        CMenuText::LongPlayStep();
    } else {
        // A hidden panel selects row 0 and leaves the scroll position alone. At scale 1 a delta of
        // 4 scrolls 20 pixels, which is one row.
        selectedRow = panelVisible ? menuSelector.Update(delta * MOUSE_SCROLL_FACTOR) : 0;
        CMenuText::SelectTune(select != 0, selectedRow);
        // Called without a confirmed row too, because a running fade advances here. During long
        // play a pending change waits.
        SelectScroll(select, selectedRow);
    }
    menuFont.EndText();
    // This fade lies under the corners, so they stay visible over black; the exit fade below
    // covers them too.
    DrawScreenFade(sceneFade);
    DrawScreenCorners();
    DrawScreenFade(sceneExitFade);
}

void CFrontEnd::Free()
{
    CMenuText::SetMenuHooks(MenuHooks{nullptr, nullptr, nullptr, nullptr});
    menuSelector.Release();
    scroller.Release();
    CMenuText::Free();
    // Both fonts still point to their textures, so no text may be drawn with them from here on.
    for (CTexture*& texture : textures) {
        delete texture;
        texture = nullptr;
    }
}
