// Texture pixel operations on plain surfaces, and the power-of-two rounding.
#include <gtest/gtest.h>

#include "base/options.h"
#include "render/ctexture.h"
#include "render/texturepixels.h"
#include "surface/sdlvideo_surface.h"
#include "unit/surface/surface_pixels.h"

using fixtures::PixelAt;
using fixtures::SetPixel;

TEST(NextPowerOfTwo, RoundsUpAndClamps)
{
    // Sizes below 1 count as 1. The clamp acts on the rounded value: 640 becomes 1024 and then
    // 256, 257 becomes 512 and then 256, and 0 becomes 1 and then 8.
    struct Case { int size; bool clamp; int expect; } cases[] = {
        {100, false, 128}, {3, false, 4}, {64, false, 64}, {1, false, 1}, {0, false, 1},
        {-5, false, 1},    {640, false, 1024}, {640, true, 256}, {4, true, 8}, {0, true, 8},
        {257, true, 256},  {129, true, 256},   {100, true, 128},
    };
    for (const Case& c : cases) EXPECT_EQ(NextPowerOfTwo(c.size, c.clamp), c.expect) << c.size << " " << c.clamp;
}

TEST(TexturePixels, MagentaKeyTouchesOnlyExactMagenta)
{
    // Mode 0 makes magenta transparent and gives other pixels 255 minus the value, here 215. Mode
    // 1 turns this round: magenta gets 255 and the rest get the value itself, 40.
    struct Case { int mode; uint32_t keyed, other; } cases[] = {{0, 0, 255 - 40}, {1, 255, 40}};
    for (const Case& c : cases) {
        _dvkSurface s(3, 1, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
        SetPixel(s, 0, 0, 0x77FF00FF);
        // One step away from magenta in blue must count as an ordinary pixel. The old alpha 0x77
        // is overwritten in either case.
        SetPixel(s, 1, 0, 0x77FF00FE);
        SetPixel(s, 2, 0, 0x00123456);
        ASSERT_EQ(ApplyMagentaKey(&s, 40, c.mode), 1);
        EXPECT_EQ(PixelAt(s, 0, 0), c.keyed << 24 | 0xFF00FF);
        EXPECT_EQ(PixelAt(s, 1, 0), c.other << 24 | 0xFF00FE);
        EXPECT_EQ(PixelAt(s, 2, 0), c.other << 24 | 0x123456);
    }
    _dvkSurface rgb(2, 2, DVK_FORMAT_RGB888, MEM_SYSTEM, 0);
    // A 24-bit surface has no alpha byte to write, so the call refuses it.
    EXPECT_EQ(ApplyMagentaKey(&rgb, 0, 0), 0);
}

TEST(TexturePixels, AlphaFromMaskWithAndWithoutBias)
{
    struct Case { uint8_t mask, bias; uint32_t alpha; } cases[] = {
        {200, 100, 255}, {100, 100, 200}, {100, 0, 100}, {0, 0, 0}, {0, 7, 7}};
    for (const Case& c : cases) {
        _dvkSurface s(5, 3, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
        s.Fill(0xABCDEF);
        // Only one mask pixel is set below, so the test relies on a new surface starting at zero.
        _dvkSurface mask(5, 3, DVK_FORMAT_GREY8, MEM_SYSTEM, 0);
        uint8_t* m = (uint8_t*)mask.Lock();
        m[2 * mask.GetPitch() + 4] = c.mask;  // last pixel; odd width so the pitch is wider
        mask.Unlock();
        ASSERT_EQ(SetAlphaFromMask(&s, &mask, c.bias), 1);
        EXPECT_EQ(PixelAt(s, 4, 2), c.alpha << 24 | 0xABCDEF) << (int)c.mask << "+" << (int)c.bias;
        // The mask is 0 here, which leaves the bias alone as the alpha.
        EXPECT_EQ(PixelAt(s, 0, 0) >> 24, c.bias ? (uint32_t)c.bias : 0u);
    }
    _dvkSurface s(4, 4, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    _dvkSurface small(2, 4, DVK_FORMAT_GREY8, MEM_SYSTEM, 0);
    _dvkSurface wide(4, 4, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    EXPECT_EQ(SetAlphaFromMask(&s, &small, 0), 0);  // smaller than the texture
    EXPECT_EQ(SetAlphaFromMask(&s, &wide, 0), 0);   // not 8-bit
}

TEST(TexturePixels, AlphaFromTransparencyMapUsesPaletteIntensity)
{
    _dvkSurface s(2, 2, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    s.Fill(0x010203);
    _dvkSurface map(2, 2, DVK_FORMAT_PAL8, MEM_SYSTEM, 0);
    _dvkPalette p;
    // Alpha is the sum of red, green and blue times one third, cut to a whole number. Entry 0 is
    // left as it is and is expected to give alpha 0.
    p.Lock()[1] = 0xFFFFFF;  // 765 x 0.33333334 = 255.00000...: 255
    p.Lock()[2] = 0x010101;  // 3 x 0.33333334 = 1.0000001: 1
    p.Lock()[3] = 0x640000;  // 100 x 0.33333334 = 33.33: 33
    map.SetPalette(p);
    uint8_t* m = (uint8_t*)map.Lock();
    // Pixel (1, 0) uses entry 1, (0, 1) entry 2 and (1, 1) entry 3, while (0, 0) stays on entry 0.
    // Rows are reached through the pitch because they may be padded.
    m[1] = 1;
    m[map.GetPitch()] = 2;
    m[map.GetPitch() + 1] = 3;
    map.Unlock();
    ASSERT_EQ(SetAlphaFromTransparencyMap(&s, &map, false), 1);
    EXPECT_EQ(PixelAt(s, 0, 0), 0x00010203u);
    EXPECT_EQ(PixelAt(s, 1, 0) >> 24, 255u);
    EXPECT_EQ(PixelAt(s, 0, 1) >> 24, 1u);
    EXPECT_EQ(PixelAt(s, 1, 1) >> 24, 33u);
    ASSERT_EQ(SetAlphaFromTransparencyMap(&s, &map, true), 1);
    // The last argument inverts the result: 255 - 33 = 222.
    EXPECT_EQ(PixelAt(s, 1, 1) >> 24, 222u);
    _dvkSurface other(3, 2, DVK_FORMAT_PAL8, MEM_SYSTEM, 0);
    // The map is one column wider than the surface, and a size that differs is refused.
    EXPECT_EQ(SetAlphaFromTransparencyMap(&s, &other, false), 0);
}

TEST(TexturePixels, ConstantAlphaTintFlipChecker)
{
    _dvkSurface s(3, 3, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    // Adding y marks each row in its blue byte, 0xC8 to 0xCA, so the flip further down can tell
    // the rows apart.
    for (int y = 0; y < 3; ++y) SetPixel(s, 0, y, 0x10C8C8C8u + y);
    ASSERT_EQ(SetAlphaConstant(&s, 0x80), 1);
    EXPECT_EQ(PixelAt(s, 0, 1), 0x80C8C8C9u);

    int saved = CFG_LGH_USEAMBIENT;
    float ambient[3] = {SceneAmbient[0], SceneAmbient[1], SceneAmbient[2]};
    SceneAmbient[0] = 0.5f;
    SceneAmbient[1] = 0.3f;
    // A blue factor of 1.0 keeps those row marks through the tint.
    SceneAmbient[2] = 1.0f;
    CFG_LGH_USEAMBIENT = 0;
    ASSERT_EQ(TintByAmbient(&s), 1);
    // With the option off the call still reports success but leaves the colours alone.
    EXPECT_EQ(PixelAt(s, 0, 0), 0x80C8C8C8u);
    CFG_LGH_USEAMBIENT = 1;
    ASSERT_EQ(TintByAmbient(&s), 1);
    EXPECT_EQ(PixelAt(s, 0, 0), 0x80643CC8u);  // 200 x 0.5, trunc(200 x 0.3) = 60, 200
    CFG_LGH_USEAMBIENT = saved;
    for (int i = 0; i < 3; ++i) SceneAmbient[i] = ambient[i];

    ASSERT_EQ(FlipVertical(&s), 1);
    EXPECT_EQ(PixelAt(s, 0, 0) & 0xFF, 0xCAu);
    EXPECT_EQ(PixelAt(s, 0, 2) & 0xFF, 0xC8u);
    // Five one-byte pixels make a row that may be padded, so a flip has to move rows by pitch. The
    // mark in the last column must arrive in the same column of the other row.
    _dvkSurface grey(5, 2, DVK_FORMAT_GREY8, MEM_SYSTEM, 0);
    ((uint8_t*)grey.Lock())[4] = 9;
    grey.Unlock();
    ASSERT_EQ(FlipVertical(&grey), 1);
    EXPECT_EQ(((uint8_t*)grey.Lock())[grey.GetPitch() + 4], 9);
    grey.Unlock();
    _dvkSurface empty(0, 0, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    // A surface without rows has nothing to swap and counts as success.
    EXPECT_EQ(FlipVertical(&empty), 1);

    // 20 is not a multiple of 8, so the last cells are cut short. Column 19 lies in the third cell
    // and is dark again in row 3.
    _dvkSurface checker(20, 20, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    ASSERT_EQ(FillChecker(&checker), 1);
    EXPECT_EQ(PixelAt(checker, 0, 0), 0xFF080808u);
    EXPECT_EQ(PixelAt(checker, 8, 0), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(checker, 8, 8), 0xFF080808u);
    EXPECT_EQ(PixelAt(checker, 12, 3), 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(checker, 19, 3), 0xFF080808u);
}

TEST(TexturePixels, AddBordersPlacesTheImageTopLeft)
{
    _dvkSurface* s = DiagNewSurface("test", __LINE__, "border source");
    ASSERT_TRUE(s->CreateSurface(3, 2, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0));
    s->Fill(0x445566);
    // A zero side is refused, and the source is used again below, so a failed call must leave it
    // intact.
    EXPECT_EQ(AddBorders(s, 0, 4), nullptr);
    _dvkSurface* b = AddBorders(s, 4, 4);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetWidth(), 4);
    // The 3 x 2 image ends at (2, 1). The column to its right and the row beneath are border, zero
    // in alpha as well as colour.
    EXPECT_EQ(PixelAt(*b, 2, 1), 0x445566u);
    EXPECT_EQ(PixelAt(*b, 3, 1), 0u);
    EXPECT_EQ(PixelAt(*b, 0, 2), 0u);
    _dvkSurface* c = AddBorders(b, 2, 2);  // smaller: cut to the new size
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(PixelAt(*c, 1, 1), 0x445566u);
    // Only the last surface is deleted here; s and b are not touched again once AddBorders has
    // returned their replacement.
    DiagDeleteSurface(c);
}
