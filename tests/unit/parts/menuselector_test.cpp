// The menu list in a real GL context: the rows shown at the start and at the end of the list on
// both screens, the highlight of a tune and its composer line, the marker glyphs, the edge fade.
#include <gtest/gtest.h>

#include <vector>

#include "music/cmenutext.h"
#include "parts/cmenuselector.h"
#include "unit/parts/parts_fixture.h"

static const Color4ub white = {255, 255, 255, 255};
static const Color4ub highlight = {120, 180, 220, 255};

class MenuTest : public FontTest {
protected:
    // The front end's list at the scale of a 640 x 480 (1.0) or 800 x 600 (1.25) screen, with
    // `characters` glyphs per row.
    void Start(float scaleX, float scaleY, int characters)
    {
        menu.Init(&menuFont, scaleX, 101, characters, 20.0f * scaleY, Vec2f{40.0f * scaleX, 70.0f * scaleY},
                  Vec2f{200.0f * scaleX, 260.0f * scaleY}, nullptr, nullptr);
        menu.SetColours(&white, &highlight);
    }
    int Update(float delta)
    {
        menuFont.BeginText();
        return menu.Update(delta);
    }
    // The colours of the glyphs in the batch, in drawing order.
    static std::vector<uint32_t> GlyphColours()
    {
        std::vector<uint32_t> colours;
        for (int g = 0; g < GlyphsInBatch(); ++g) {
            const uint8_t* c = GlyphVertex(g).color.bytes;
            colours.push_back((uint32_t)c[0] << 16 | c[1] << 8 | c[2]);
        }
        return colours;
    }
    CMenuSelector menu;
};

TEST_F(MenuTest, StartAndEndOfTheListOnBothScreens)
{
    const float scales[][2] = {{1.0f, 1.0f}, {800.0f * 0.0015625f, 600.0f * 0.0020833334f}};
    for (const auto& scale : scales) {
        Start(scale[0], scale[1], 20);
        EXPECT_EQ(menu.VisibleRows(), 13) << scale[1];
        EXPECT_EQ(Update(0.0f), 6) << "row 6 at the selection line";
        EXPECT_EQ(menu.TopRow(), 0) << "rows 0 to 12";
        EXPECT_FLOAT_EQ(menu.ScrollMaximum(), 1760.0f * scale[1]);
        EXPECT_EQ(Update(-1e6f), 94) << "the end of the list";
        EXPECT_EQ(menu.TopRow(), 88);
        EXPECT_EQ(menu.ScrollPosition(), menu.ScrollMaximum());
        EXPECT_EQ(Update(1e6f), 6) << "back at the start";
        EXPECT_EQ(menu.ScrollPosition(), 0.0f);
        menuFont.EndText();
    }
}

TEST_F(MenuTest, ScrollsByTheDeltaUntilTheNextRow)
{
    Start(1.0f, 1.0f, 20);
    EXPECT_EQ(Update(-5.0f), 6);
    EXPECT_EQ(menu.ScrollPosition(), 5.0f);
    EXPECT_EQ(Update(-15.0f), 7);
    EXPECT_EQ(Update(5.0f), 6);
    menuFont.EndText();
}

TEST_F(MenuTest, TuneAndItsComposerLineLightUp)
{
    Start(1.0f, 1.0f, 1);
    menuBlinkCounter = 0;  // the marker stays off in this frame
    ASSERT_EQ(Update(-100.0f), 11);
    const uint32_t n = 0xFFFFFF, h = 0x78B4DC;
    EXPECT_EQ(GlyphColours(), (std::vector<uint32_t>{n, n, n, n, n, n, h, n, h, n, n, n, n, n}));
    EXPECT_EQ(GlyphVertex(7).position[1], GlyphVertex(8).position[1]) << "the composer line twice";
    EXPECT_EQ(GlyphVertex(6).position[1], 190.0f);
    menuFont.EndText();
}

TEST_F(MenuTest, MarkerBlinksBesideTheSelectedRow)
{
    struct { int row; char marker; bool highlighted; } cases[] = {{11, '*', true}, {82, '@', true}, {6, ' ', false}};
    for (const auto& c : cases) {
        Start(1.0f, 1.0f, 1);
        menuBlinkCounter = 15;  // 16 after the step: bit 4 on
        Update(-20.0f * (c.row - 6));
        const BatchVertex& marker = GlyphVertex(7);
        EXPECT_EQ(marker.position[0], 40.0f + 21 * 14.0f) << c.row;
        EXPECT_EQ(marker.position[1], 190.0f) << c.row;
        EXPECT_EQ(marker.texcoord[0], menuFont.OriginX(c.marker) / 256.0f) << c.row;
        EXPECT_EQ(marker.texcoord[1], menuFont.OriginY(c.marker) / 64.0f) << c.row;
        EXPECT_EQ(marker.color.bytes[0], 255) << "marker in the normal colour";
        EXPECT_EQ(GlyphVertex(6).color.bytes[0], c.highlighted ? 120 : 255) << c.row;
        menuFont.EndText();
    }
    Start(1.0f, 1.0f, 1);
    menuBlinkCounter = 31;  // 32 after the step: bit 4 off
    Update(-100.0f);
    EXPECT_EQ(GlyphsInBatch(), 14) << "13 rows and the composer line, no marker";
    menuFont.EndText();
}

TEST_F(MenuTest, RowsFadeAtTheEdgesOfTheList)
{
    Start(1.0f, 1.0f, 1);
    ASSERT_TRUE(menu.BuildFadeTable(242, 100, 100, 255));
    EXPECT_FALSE(menu.BuildFadeTable(150, 100, 100, 255));
    menuBlinkCounter = 0;
    Update(0.0f);
    const int alphas[13] = {0, 51, 102, 153, 204, 255, 255, 255, 209, 158, 107, 56, 5};
    for (int row = 0; row < 13; ++row) EXPECT_EQ(GlyphVertex(row).color.bytes[3], alphas[row]) << row;
    menuFont.EndText();
}
