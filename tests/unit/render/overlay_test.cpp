// Overlay rectangles and GL defaults, drawn in a real window and read back.
#include <gtest/gtest.h>

#include "render/ctexture.h"
#include "render/overlay.h"
#include "surface/sdlvideo_surface.h"
#include "unit/render/gl_window.h"
#include "unit/render/test_archive.h"

// A texture from a 2 x 2 image: top row red, green; bottom row blue, white; `alpha` in every
// pixel. Loading makes it 8 x 8 (blocks of 4 x 4).
static void LoadQuadTexture(CTexture& texture, const char* name, uint8_t alpha)
{
    static const uint32_t rgb[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    OpenTestArchive({{name, MakeTGA32(2, 2, [&](int x, int y) { return rgb[2 * y + x] | (uint32_t)alpha << 24; })}});
    // ASSERT macros need a function that returns void, so the texture is filled through a
    // reference instead of being returned.
    ASSERT_EQ(texture.LoadFromFile(name, nullptr, 0, 0), 1);
    ASSERT_EQ(texture.UploadToGL(), 1);
}

TEST(Overlay, DefaultsAndProjection)
{
    // Other tests change this state, for example DrawQuad leaves texturing off, so the defaults
    // are set again before they are checked.
    SetGLDefaults(GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LINE_SMOOTH));
    for (GLenum off : {GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_DITHER, GL_COLOR_LOGIC_OP, GL_STENCIL_TEST})
        EXPECT_FALSE(glIsEnabled(off)) << off;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], GL_WINDOW_WIDTH);
    EXPECT_EQ(viewport[3], GL_WINDOW_HEIGHT);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // The matrix is stored by columns, so elements 0 and 5 are the x and y scales. 2 / 320 spreads
    // 320 pixels over the clip range of -1 to 1.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / GL_WINDOW_WIDTH);
    EXPECT_FLOAT_EQ(projection[5], -2.0f / GL_WINDOW_HEIGHT);  // y grows downwards
    // GL holds an error until it is read, so this also covers the calls above.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST(Overlay, QuadCoversItsPixelRectangleFromTheTopLeft)
{
    ClearFrame();
    // The second pair is a size, not a corner: the quad covers x 10 to 39 and y 20 to 59, and
    // column 40 and row 60 stay black.
    DrawQuad({10, 20}, {30, 40}, {255, 0, 0, 255});
    EXPECT_EQ(ReadRGB(10, 20), 0xFF0000u);
    EXPECT_EQ(ReadRGB(39, 59), 0xFF0000u);
    EXPECT_EQ(ReadRGB(40, 59), 0u);
    EXPECT_EQ(ReadRGB(39, 60), 0u);
    EXPECT_EQ(ReadRGB(9, 20), 0u);
    EXPECT_EQ(ReadRGB(10, 19), 0u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // DrawQuad leaves texturing off while DrawTexturedQuad leaves it on, so textured drawing after
    // a plain quad must enable it again.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(Overlay, ZeroWidthDrawsNothingAndAlphaBlends)
{
    ClearFrame();
    DrawQuad({5, 5}, {0, 50}, {255, 255, 255, 255});
    for (int y = 5; y < 55; y += 7) EXPECT_EQ(ReadRGB(5, y), 0u);

    DrawQuad({0, 0}, {GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT}, {200, 100, 40, 255});
    DrawQuad({0, 0}, {GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT}, {0, 0, 0, 128});  // a half fade
    uint32_t c = ReadRGB(100, 100);
    // Black at alpha 128 keeps 127/255 of the frame: 200, 100 and 40 become about 100, 50 and 20.
    // The tolerance allows for rounding.
    EXPECT_NEAR((int)(c >> 16), 100, 2);
    EXPECT_NEAR((int)((c >> 8) & 0xFF), 50, 2);
    EXPECT_NEAR((int)(c & 0xFF), 20, 2);
}

TEST(Overlay, TexturedQuadShowsTheFirstRowOnTop)
{
    CTexture texture;
    LoadQuadTexture(texture, "overlay\\quad.tga", 255);
    ClearFrame();
    DrawTexturedQuad({100, 50}, {64, 64}, &texture, nullptr);
    // Each colour fills 32 x 32 pixels of the quad. The samples lie 16 and 48 pixels in from its
    // corner, at block centres, where filtering cannot mix in a neighbour.
    EXPECT_EQ(ReadRGB(116, 66), 0xFF0000u);
    EXPECT_EQ(ReadRGB(148, 66), 0x00FF00u);
    EXPECT_EQ(ReadRGB(116, 98), 0x0000FFu);
    EXPECT_EQ(ReadRGB(148, 98), 0xFFFFFFu);
    EXPECT_EQ(ReadRGB(99, 66), 0u);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));

    // A colour modulates the texture.
    Color4ub half = {255, 128, 255, 255};
    DrawTexturedQuad({100, 50}, {64, 64}, &texture, &half);
    EXPECT_NEAR((int)((ReadRGB(148, 98) >> 8) & 0xFF), 128, 2);
}

TEST(Overlay, TexturedQuadBlendsByTheTexturesOwnAlpha)
{
    CTexture texture;
    LoadQuadTexture(texture, "overlay\\halfquad.tga", 64);
    ClearFrame();
    DrawQuad({0, 0}, {GL_WINDOW_WIDTH, GL_WINDOW_HEIGHT}, {0, 0, 200, 255});
    DrawTexturedQuad({0, 0}, {64, 64}, &texture, nullptr);
    uint32_t c = ReadRGB(16, 16);  // red at alpha 64 over blue 200
    // Red gives 255 x 64/255 = 64, and the blue behind keeps 200 x 191/255, about 150.
    EXPECT_NEAR((int)(c >> 16), 64, 2);
    EXPECT_NEAR((int)(c & 0xFF), 150, 2);
}
