// Bitmap fonts and the scroller in a real GL context: the glyph layouts, the glyph quads in the
// vertex batch and on screen, the scroller's movement, wrapping and alphas.
#include <gtest/gtest.h>

#include <cstring>

#include "parts/cscrolltext.h"
#include "unit/parts/parts_fixture.h"
#include "unit/render/gl_window.h"

// Checks where CFont finds a character in its texture, which vertices and pixels come out of it,
// and how CScrollText moves and fades a line of such glyphs. FontTest builds the fonts and
// textures once, and the tests read the shared vertexBatch. The scroller tests look at vertices
// between Frame(), which opens a text pass and fills the batch, and EndText(), which closes it.
struct OriginCase {
    bool menu;
    char code;
    float x, y;
};

TEST_F(FontTest, LayoutsPlaceCharactersOnTheirCells)
{
    // Cells are 15 x 31 in the scroll font and 15 x 16 in the menu font, 17 to a row: G is in
    // column 16, so x = 240, and H opens the next row. Lower case shares the cells of the
    // capitals, and characters without a cell get 0, 0.
    const OriginCase cases[] = {
        {false, '1', 0, 0},     {false, 'G', 240, 0},   {false, 'H', 0, 31},    {false, 'X', 240, 31},
        {false, 'Y', 0, 62},    {false, ':', 150, 62},  {false, ';', 180, 62},  {false, '@', 240, 62},
        {false, '#', 0, 93},    {false, '^', 60, 93},   {false, ' ', 90, 93},   {false, '\'', 150, 93},
        {false, 'a', 150, 0},   {false, 'z', 15, 62},   {false, '_', 0, 0},     {false, '~', 0, 0},
        {true, '0', 135, 0},    {true, 'Y', 0, 32},     {true, '.', 45, 32},    {true, '@', 60, 32},
        {true, ' ', 75, 32},    {true, '*', 90, 32},    {true, '/', 105, 32},   {true, '+', 0, 0},
        {true, 'k', 45, 16},
    };
    for (const OriginCase& c : cases) {
        const CFont& font = c.menu ? menuFont : scrollFont;
        EXPECT_EQ(font.OriginX((unsigned char)c.code), c.x) << (c.menu ? "menu " : "scroll ") << c.code;
        EXPECT_EQ(font.OriginY((unsigned char)c.code), c.y) << (c.menu ? "menu " : "scroll ") << c.code;
    }
}

TEST_F(FontTest, InitRefusesATextureWithoutAGLName)
{
    CFont font;
    // Nothing was uploaded to this texture, so it has no GL name. The cell sizes are those
    // FontTest uses with success, which leaves the texture as the reason for the refusal.
    CTexture empty;
    EXPECT_FALSE(font.Init(nullptr, 15, 31, 14, 30, scrollFontLayout));
    EXPECT_FALSE(font.Init(&empty, 15, 31, 14, 30, scrollFontLayout));
}

TEST_F(FontTest, GlyphIsTwoTrianglesOverItsCell)
{
    Color4ub colour = {1, 2, 3, 4};
    // The glyph is 14 x 30, so at scale 2 it spans 28 x 60, from (10, 20) to (38, 80). Its cell
    // starts at column 10 x 15 = 150 of the texture.
    scrollFont.DrawGlyph('A', 10.0f, 20.0f, 2.0f, &colour);
    scrollFont.DrawGlyph('_', 0.0f, 0.0f, 1.0f, nullptr);
    ASSERT_EQ(vertexBatch.vertexCount, 12);
    ASSERT_EQ(vertexBatch.indexCount, 12);
    const float corners[6][2] = {{10, 20}, {10, 80}, {38, 80}, {10, 20}, {38, 80}, {38, 20}};
    const float uv[6][2] = {{150, 0}, {150, 30}, {164, 30}, {150, 0}, {164, 30}, {164, 0}};
    for (int k = 0; k < 6; ++k) {
        const BatchVertex& v = vertexBatch.vertices[k];
        EXPECT_EQ(v.position[0], corners[k][0]) << k;
        EXPECT_EQ(v.position[1], corners[k][1]) << k;
        EXPECT_FLOAT_EQ(v.texcoord[0], uv[k][0] / 256.0f) << k;
        EXPECT_FLOAT_EQ(v.texcoord[1], uv[k][1] / 128.0f) << k;
        EXPECT_EQ(memcmp(v.color.bytes, &colour, 4), 0) << k;
        EXPECT_EQ(vertexBatch.indices[k], k);
        EXPECT_EQ(vertexBatch.indices[6 + k], 6 + k) << "indices move with the vertices in use";
    }
    // "_" has no cell of its own: the glyph of "1", in white without a colour.
    const BatchVertex& underscore = GlyphVertex(1);
    EXPECT_EQ(underscore.texcoord[0], 0.0f);
    EXPECT_EQ(underscore.texcoord[1], 0.0f);
    // Vertex 8 is the third corner of the second glyph, the bottom right one.
    EXPECT_EQ(vertexBatch.vertices[8].texcoord[0], 14.0f / 256.0f);
    EXPECT_EQ(underscore.color.bytes[3], 255);
}

TEST_F(FontTest, TextIsDrawnFromTheTextureOnScreen)
{
    ClearFrame();
    scrollFont.BeginText();
    // The glyphs start at x 10, 24 and 38 and cover y 10 to 40, so the probes at 16, 30 and 44
    // fall 6 pixels into them.
    scrollFont.DrawText("Aa1", 3, 10.0f, 10.0f, 1.0f, nullptr);
    scrollFont.EndText();
    EXPECT_EQ(ReadRGB(16, 20), 0xFFFFFFu) << "A";
    EXPECT_EQ(ReadRGB(30, 20), 0xFFFFFFu) << "a shares the cell of A";
    EXPECT_EQ(ReadRGB(44, 20), 0x000000u) << "1: transparent cell";
    EXPECT_EQ(ReadRGB(16, 45), 0x000000u) << "below the glyph";
}

// The scroller of the front end at 640 x 480 on the given text.
class ScrollerTest : public FontTest {
protected:
    void Start(const char* text, const Color4ub* colour = nullptr)
    {
        scroller.Init(&scrollFont, text, (int)strlen(text), Vec2f{70.0f, 430.0f}, 476, 1.0f, colour);
    }
    // One frame, the glyphs left in the batch for a look.
    void Frame(float speed)
    {
        scrollFont.BeginText();
        scroller.Update(speed);
    }
    CScrollText scroller;
};

TEST_F(ScrollerTest, SpeedThreeMovesFourteenPixelsInFiveFrames)
{
    Start("HELLO WORLD");
    // 476 pixels hold 34 advances of 14; one more glyph fills the gap that opens on the right as
    // the text moves left.
    ASSERT_EQ(scroller.GlyphCount(), 35);
    // These are the values before each frame, and Update draws at them before it moves. 12 + 3 =
    // 15 passes the advance of 14: the offset goes back to 0, not 1, and First() steps on.
    const float offsets[] = {0, 3, 6, 9, 12, 0, 3};
    const int firsts[] = {0, 0, 0, 0, 0, 1, 1};
    for (int frame = 0; frame < 7; ++frame) {
        EXPECT_EQ(scroller.Offset(), offsets[frame]) << frame;
        EXPECT_EQ(scroller.First(), firsts[frame]) << frame;
        Frame(3.0f);
        EXPECT_EQ(GlyphVertex(0).position[0], 70.0f - offsets[frame]) << frame;
        EXPECT_EQ(GlyphVertex(1).position[0], 84.0f - offsets[frame]) << frame;
        scrollFont.EndText();
    }
}

TEST_F(ScrollerTest, ShortTextRepeatsAcrossTheWindow)
{
    Start("A1");
    Frame(14.0f);
    ASSERT_EQ(GlyphsInBatch(), 35);
    for (int g = 0; g < 35; ++g) {
        EXPECT_EQ(GlyphVertex(g).texcoord[0], g % 2 ? 0.0f : 150.0f / 256.0f) << g;
        EXPECT_EQ(GlyphVertex(g).position[0], 70.0f + 14.0f * g) << g;
    }
    scrollFont.EndText();
    EXPECT_EQ(scroller.First(), 1);
    Frame(14.0f);
    scrollFont.EndText();
    EXPECT_EQ(scroller.First(), 0) << "wraps to the start of the text";
}

TEST_F(ScrollerTest, EdgesFadeThroughTheTable)
{
    Start("HELLO");
    ASSERT_TRUE(scroller.BuildFadeTable(476, 64, 64, 255));
    // The table is indexed by a glyph's distance from the window's left edge. Glyph 34 lies at 34
    // x 14 = 476, one past the end, and takes entry 475: 3 x 255 / 256 = 2.
    Frame(2.0f);
    EXPECT_EQ(GlyphVertex(0).color.bytes[3], 0) << "left end";
    EXPECT_EQ(GlyphVertex(2).color.bytes[3], 110) << "x 28: 28 x 3.984375 = 111, x 255 / 256";
    EXPECT_EQ(GlyphVertex(10).color.bytes[3], 254) << "middle";
    EXPECT_EQ(GlyphVertex(34).color.bytes[3], 2) << "beyond the right end: the last entry";
    scrollFont.EndText();
}

TEST_F(ScrollerTest, AlphaFadesTheWholeTextWhileItMoves)
{
    Start("HELLO");
    ASSERT_TRUE(scroller.BuildFadeTable(476, 64, 64, 255));
    scroller.SetAlpha(0);
    EXPECT_EQ(scroller.GetAlpha(), 0);
    Frame(2.0f);
    for (int g = 0; g < 35; ++g) EXPECT_EQ(GlyphVertex(g).color.bytes[3], 0) << g;
    scrollFont.EndText();
    // The text keeps moving while it is invisible.
    EXPECT_EQ(scroller.Offset(), 2.0f);
}

TEST_F(ScrollerTest, WithoutTableTheBaseAlphaHoldsFromFrameToFrame)
{
    Color4ub colour = {255, 255, 255, 200};
    Start("HELLO", &colour);
    scroller.SetAlpha(128);
    // 200 x 128 / 256 = 100. If a frame stored the product as the new base, the second one would
    // show 50.
    for (int frame = 0; frame < 3; ++frame) {
        Frame(2.0f);
        EXPECT_EQ(GlyphVertex(0).color.bytes[3], 100) << frame;
        scrollFont.EndText();
    }
}

TEST_F(ScrollerTest, WideScreenScrollerAndScaleDefault)
{
    // 14 x 1.2142857 = 17 and 578 / 17 = 34, so the wider window needs 35 glyphs as well.
    scroller.Init(&scrollFont, "AB", 2, Vec2f{87.5f, 537.5f}, 578, 1.2142857f, nullptr);
    EXPECT_EQ(scroller.GlyphCount(), 35);
    EXPECT_NEAR(scroller.Advance(), 17.0f, 1e-4);
    EXPECT_NEAR(scroller.LineHeight(), 36.43f, 1e-2);
    scroller.Init(&scrollFont, "AB", 2, Vec2f{70.0f, 430.0f}, 476, -1.0f, nullptr);
    EXPECT_EQ(scroller.Advance(), 14.0f) << "a negative scale is 1.0";
}
