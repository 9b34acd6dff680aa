// Surfaces, formats and palettes: creation in the named formats, palettes, accessors, blits,
// conversions, resize, crop, fill and moves between memory kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "surface/sdlvideo_surface.h"
#include "unit/surface/surface_pixels.h"

using fixtures::PixelAt;
using fixtures::SetPixel;

// Fills every pixel with f(x, y).
template <typename F> static void Paint(_dvkSurface& s, F f)
{
    // Goes pixel by pixel through SetPixel, which keeps only as many low bytes of the value as the
    // format has, and steps by the pitch, so padding at the row ends is left alone.
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) SetPixel(s, x, y, f(x, y));
}

TEST(Format, OutOfRangeIdentifiersGiveArgb8888)
{
    // The values 999 and 1019 lie just outside the two ends of the valid range 1000 to 1018.
    for (int id : {0, 999, 1019, 5000}) {
        _dvkFormat f(id);
        EXPECT_EQ(f.id, 1000) << id;
        EXPECT_EQ(f.bitsPerPixel, 32);
        EXPECT_EQ(f.redMask, 0x00FF0000u);
        EXPECT_EQ(f.alphaMask, 0u);
    }
    // Creating a surface with such an identifier falls back in the same way and does not fail.
    _dvkSurface s(4, 4, 999, MEM_SYSTEM, 0);
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1000));
}

TEST(Format, EqualityIgnoresTheIdentifier)
{
    _dvkSurface s(8, 2, DVK_FORMAT_RGB888, MEM_SYSTEM, 0);
    _dvkFormat read = s.GetFormat();
    // A format read back from a surface is described by its bit layout alone, so it carries the
    // custom identifier. That is why == compares the layout, and only IsIdentical tells the two
    // apart.
    EXPECT_EQ(read.id, DVK_FORMAT_CUSTOM);
    EXPECT_TRUE(read == _dvkFormat(1008));
    EXPECT_FALSE(read.IsIdentical(_dvkFormat(1008)));
    EXPECT_FALSE(read == _dvkFormat(1009));
    EXPECT_TRUE(_dvkFormat(1016) == _dvkFormat(1018));  // the palettes are not part of the format
    EXPECT_TRUE(_dvkFormat(1001) != _dvkFormat(1000));
}

TEST(Surface, NamedFormatsCreateMatchingSurfaces)
{
    // Covers both ends of the identifier range. The layout is read back from the created surface,
    // so this checks the format table against what SDL really made.
    for (int id = 1000; id <= 1018; ++id) {
        _dvkSurface s(3, 5, id, MEM_SYSTEM, 0);
        ASSERT_TRUE(s.GetSDLSurface()) << id;
        EXPECT_TRUE(s.GetFormat() == _dvkFormat(id)) << id;
        EXPECT_EQ(s.GetBitsPerPixel(), _dvkFormat(id).bitsPerPixel) << id;
        EXPECT_EQ(s.GetPixelCount(), 15);
    }
}

TEST(Surface, EightBitFormatsStartWithTheirPalettes)
{
    // In the 3-3-2 format the top three bits are red, the next three green and the last two blue:
    // 0xE0, 0x1C and 0x03 are each component at its maximum. Format 1016 starts black and 1017 as
    // a grey ramp.
    struct Case { int format, index; uint32_t colour; } cases[] = {
        {1016, 200, 0x000000}, {1017, 128, 0x808080}, {1017, 255, 0xFFFFFF},
        {1018, 255, 0xFFFFFF}, {1018, 0xE0, 0xFF0000}, {1018, 0x1C, 0x00FF00}, {1018, 0x03, 0x0000FF},
    };
    for (const Case& c : cases) {
        _dvkSurface s(2, 2, c.format, MEM_SYSTEM, 0);
        _dvkPalette p;
        s.GetPalette(p);
        EXPECT_EQ(p.Entries()[c.index], c.colour) << c.format << " " << c.index;
    }
}

TEST(Surface, EmptySurfaceAnswersZero)
{
    _dvkSurface s;
    EXPECT_EQ(s.GetWidth() + s.GetHeight() + s.GetPitch() + s.GetBitsPerPixel(), 0);
    EXPECT_EQ(s.GetRect().w, 0);
    EXPECT_EQ(s.Lock(), nullptr);
    EXPECT_EQ(s.GetFlags(), 0u);
    EXPECT_EQ(s.GetFormat().bitsPerPixel, 0);
    EXPECT_EQ(s.MapRGB(1, 2, 3), 0u);
    _dvkSurface other(2, 2, 1000, MEM_SYSTEM, 0);
    // Both directions are tried, as the empty surface may be the source or the target; neither may
    // reach for pixels that do not exist.
    EXPECT_FALSE(s.Blit(other, 0, 0));
    EXPECT_FALSE(other.Blit(s, 0, 0));
    EXPECT_FALSE(s.ConvertFormat(1000));
    EXPECT_FALSE(s.Resize(4, 4));
    EXPECT_FALSE(s.Crop({0, 0, 1, 1}));
    EXPECT_FALSE(s.Fill(0));
    EXPECT_FALSE(s.MoveToMemory(MEM_SYSTEM, 0));
    EXPECT_FALSE(s.CopySurface(_dvkSurface()));
}

TEST(Surface, SetPaletteOnlyOnPalettedSurfaces)
{
    _dvkPalette grey;
    grey.SetGreyRamp();
    _dvkSurface trueColour(2, 2, 1000, MEM_SYSTEM, 0);
    EXPECT_FALSE(trueColour.SetPalette(grey));
    _dvkPalette none;
    // Asking a surface without a palette must yield the default palette, not a failure or stale
    // entries.
    trueColour.GetPalette(none);
    EXPECT_EQ(none, _dvkPalette());

    _dvkSurface indexed(2, 2, 1016, MEM_SYSTEM, 0);
    EXPECT_TRUE(indexed.SetPalette(grey));
    _dvkPalette back;
    indexed.GetPalette(back);
    EXPECT_EQ(back, grey);
}

TEST(Surface, MapAndGetRgbFollowTheFormat)
{
    _dvkSurface argb(1, 1, 1000, MEM_SYSTEM, 0);
    EXPECT_EQ(argb.MapRGB(0x112, 0x34, 0x56), 0x123456u);  // components cut to 8 bits
    _dvkSurface rgb555(1, 1, 1012, MEM_SYSTEM, 0);
    EXPECT_EQ(rgb555.MapRGB(255, 0, 0), 0x7C00u);
    uint8_t r = 0, b = 0;
    // A null pointer for a component means that it is not wanted. Blue is checked as at least 0xF8
    // because the full five-bit value 31 may widen to 248 or to 255.
    rgb555.GetRGB(0x001F, &r, nullptr, &b);
    EXPECT_EQ(r, 0);
    EXPECT_GE(b, 0xF8);
}

TEST(Surface, GetFlagsMapsSdlFlags)
{
    uint32_t pixels[4] = {};
    _dvkSurface s;
    // The surface uses the caller's array directly, with a pitch of 2 pixels x 4 bytes = 8. The
    // array must outlive the surface, which holds here because it is declared first.
    ASSERT_TRUE(s.CreateSurfaceFrom(pixels, 2, 2, 8, 1000));
    EXPECT_EQ(s.GetFlags() & DVK_FLAG_PREALLOC, (uint32_t)DVK_FLAG_PREALLOC);
    SetPixel(s, 1, 1, 0xAABBCCDD);
    // Pixel (1, 1) is element 1 * 2 + 1 = 3; a write through the surface has to appear in the
    // array.
    EXPECT_EQ(pixels[3], 0xAABBCCDDu);
    EXPECT_FALSE(s.IsHardware());
}

TEST(Surface, CopySurfaceCopiesPixelsAndPalette)
{
    _dvkSurface source(5, 3, 1018, MEM_SYSTEM, 0);
    Paint(source, [](int x, int y) { return (uint32_t)(x * 16 + y); });
    _dvkSurface copy;
    ASSERT_TRUE(copy.CopySurface(source));
    EXPECT_EQ(copy.GetWidth(), 5);
    EXPECT_EQ(PixelAt(copy, 4, 2), 66u);
    _dvkPalette a, b;
    source.GetPalette(a);
    copy.GetPalette(b);
    EXPECT_EQ(a, b);
}

TEST(Palette, LoadStoreAndEquality)
{
    uint32_t table[256];
    // For i = 255 the product is 0x010100FD, which reaches into the top byte. The comparison at
    // the end therefore also shows that entries are kept as whole 32-bit values.
    for (int i = 0; i < 256; ++i) table[i] = 0x010203u * i;
    _dvkPalette p;
    EXPECT_FALSE(p.Load(nullptr));
    EXPECT_TRUE(p.Load(table));
    _dvkPalette copy(p);
    EXPECT_EQ(copy, p);
    // Changes one bit of the copy; the two palettes must then differ, so copying has to duplicate
    // the table and not share it.
    copy.Lock()[7] ^= 1;
    copy.Unlock();
    copy.Unlock();  // never below zero
    EXPECT_NE(copy, p);
    uint32_t out[256];
    EXPECT_FALSE(p.Store(nullptr));
    EXPECT_TRUE(p.Store(out));
    EXPECT_EQ(memcmp(out, table, sizeof(out)), 0);
}

TEST(Palette, Rgb332CubeUsesIntegerDivision)
{
    _dvkPalette p;
    p.SetRGB332();
    // The index 0x24 is 001 001 00 in bits: red step 1, green step 1, blue 0.
    EXPECT_EQ(p.Entries()[0x24], (uint32_t)((36 << 16) | (36 << 8)));  // 1 x 255 / 7 = 36
    EXPECT_EQ(p.Entries()[0x01], 85u);                                 // 1 x 255 / 3
    p.SetGreyRamp();
    EXPECT_EQ(p.Entries()[3], 0x030303u);
}

TEST(Blit, EightBitBlitCopiesIndicesAndIgnoresPalettes)
{
    _dvkSurface grey(4, 4, 1017, MEM_SYSTEM, 0);
    Paint(grey, [](int x, int y) { return (uint32_t)(10 * y + x); });
    _dvkSurface cube(6, 6, 1018, MEM_SYSTEM, 0);
    ASSERT_TRUE(grey.Blit(cube, 1, 2));
    EXPECT_EQ(PixelAt(cube, 1, 2), 0u);
    // The source corner lands on (1, 2), so target pixel (4, 5) takes source pixel (3, 3) = 10 * 3
    // + 3. The number is copied as it is, though it means another colour in the target's palette.
    EXPECT_EQ(PixelAt(cube, 4, 5), 33u);
    EXPECT_EQ(PixelAt(cube, 0, 0), 0u);
    _dvkPalette p;
    cube.GetPalette(p);
    EXPECT_EQ(p.Entries()[0xE0], 0xFF0000u);  // destination palette untouched
}

TEST(Blit, IndexedBlitClipsOnEverySide)
{
    // Odd widths so that the pitch is wider than a row; nothing outside either image changes.
    struct Case { int x, y; } cases[] = {{-3, -2}, {5, 4}, {-20, 0}, {0, -20}, {7, 0}, {2, 1}};
    for (const Case& c : cases) {
        _dvkSurface big(9, 7, 1016, MEM_SYSTEM, 0);
        // The values run from 1 to 1 + 8 + 16 * 6 = 105, so none can be mistaken for the 0xEE that
        // fills the target.
        Paint(big, [](int x, int y) { return (uint32_t)(1 + x + 16 * y); });
        _dvkSurface small(5, 3, 1016, MEM_SYSTEM, 0);
        Paint(small, [](int, int) { return 0xEEu; });
        // A blit that misses the target entirely, such as the one at (-20, 0), still counts as
        // success and simply changes nothing.
        ASSERT_TRUE(big.Blit(small, c.x, c.y));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // Maps a target pixel back to its source. With the offset (-3, -2), target (0, 0)
                // takes source (3, 2), whose value is 1 + 3 + 32 = 36.
                int sx = x - c.x, sy = y - c.y;
                uint32_t expect = (sx >= 0 && sx < 9 && sy >= 0 && sy < 7) ? 1 + sx + 16 * sy : 0xEE;
                EXPECT_EQ(PixelAt(small, x, y), expect) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST(Blit, TrueColourBlitConverts)
{
    _dvkSurface source(2, 2, 1008, MEM_SYSTEM, 0);
    Paint(source, [](int, int) { return 0x102030u; });
    _dvkSurface target(4, 4, 1000, MEM_SYSTEM, 0);
    ASSERT_TRUE(source.Blit(target, 2, 2));
    // The source has three bytes per pixel and no alpha, so the top byte of the target is left out
    // of the comparison.
    EXPECT_EQ(PixelAt(target, 3, 3) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(PixelAt(target, 1, 1), 0u);
}

TEST(Convert, SameFormatAndEightBitTo1016ChangeNothing)
{
    _dvkSurface argb(3, 3, 1000, MEM_SYSTEM, 0);
    SetPixel(argb, 1, 1, 0x80123456);
    SDL_Surface* before = argb.GetSDLSurface();
    EXPECT_TRUE(argb.ConvertFormat(1000));
    // The same SDL surface must still be in place: no conversion means no new surface, and the top
    // byte 0x80 survives although format 1000 has no alpha mask.
    EXPECT_EQ(argb.GetSDLSurface(), before);
    EXPECT_EQ(PixelAt(argb, 1, 1), 0x80123456u);

    _dvkSurface grey(3, 3, 1017, MEM_SYSTEM, 0);
    before = grey.GetSDLSurface();
    // An 8-bit surface already satisfies 1016, so neither the indices nor the grey palette are
    // touched. A conversion to 1017 or 1018 does remap the indices, as the tests below show.
    EXPECT_TRUE(grey.ConvertFormat(1016));
    EXPECT_EQ(grey.GetSDLSurface(), before);
    _dvkPalette p;
    grey.GetPalette(p);
    EXPECT_EQ(p.Entries()[128], 0x808080u);
}

TEST(Convert, TrueColourTo332AndGrey)
{
    // Grey is the mean of the components: 0x30, 0x60 and 0x90 are 48 + 96 + 144 = 288, and 288 / 3
    // = 96 = 0x60. White from the 16-bit format 1010 must still reach 0xFF.
    struct Case { int from, to; uint32_t colour; uint8_t index; } cases[] = {
        {1008, 1018, 0xFF0000, 0xE0}, {1008, 1018, 0xFFFFFF, 0xFF}, {1000, 1016, 0x00FF00, 0x1C},
        {1000, 1018, 0x0000FF, 0x03}, {1008, 1017, 0x306090, 0x60}, {1010, 1017, 0xFFFFFF, 0xFF},
    };
    for (const Case& c : cases) {
        _dvkSurface s(3, 2, c.from, MEM_SYSTEM, 0);
        ASSERT_TRUE(s.Fill(c.colour));
        ASSERT_TRUE(s.ConvertFormat(c.to)) << c.from << "->" << c.to;
        EXPECT_EQ(s.GetBitsPerPixel(), 8);
        EXPECT_EQ(PixelAt(s, 2, 1), c.index) << c.from << "->" << c.to;
        _dvkPalette p, expected;
        s.GetPalette(p);
        // True colour converted to 1016 gets the 3-3-2 palette, although a surface created as 1016
        // starts black; only 1017 gets the grey ramp.
        if (c.to == 1017) expected.SetGreyRamp();
        else expected.SetRGB332();
        EXPECT_EQ(p, expected);
    }
}

TEST(Convert, EightBitRemapsThroughItsPalette)
{
    _dvkSurface s(2, 2, 1016, MEM_SYSTEM, 0);
    _dvkPalette p;
    p.Lock()[5] = (48 << 16) | (96 << 8) | 144;
    p.Lock()[6] = 0xFF0000;
    s.SetPalette(p);
    SetPixel(s, 0, 0, 5);
    SetPixel(s, 1, 0, 6);
    // The copy is taken before the first conversion, because that replaces the indices and the
    // palette which the second conversion needs.
    _dvkSurface cube;
    cube.CopySurface(s);
    ASSERT_TRUE(s.ConvertFormat(1017));
    EXPECT_EQ(PixelAt(s, 0, 0), 96u);
    // Pure red becomes 255 / 3 = 85, which confirms an unweighted mean.
    EXPECT_EQ(PixelAt(s, 1, 0), 85u);
    ASSERT_TRUE(cube.ConvertFormat(1018));
    EXPECT_EQ(PixelAt(cube, 1, 0), 0xE0u);
    EXPECT_EQ(PixelAt(cube, 0, 0), RGB332Index(48, 96, 144));
}

TEST(Convert, ThroughSdlToOtherFormats)
{
    _dvkSurface s(2, 2, 1018, MEM_SYSTEM, 0);
    SetPixel(s, 1, 1, 0xE0);
    // The index 0xE0 is looked up in the palette and becomes red; the step to 1008 then only drops
    // the fourth byte.
    ASSERT_TRUE(s.ConvertFormat(1000));
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1000));
    EXPECT_EQ(PixelAt(s, 1, 1) & 0xFFFFFF, 0xFF0000u);
    ASSERT_TRUE(s.ConvertFormat(1008));
    EXPECT_EQ(s.GetBytesPerPixel(), 3);
    EXPECT_EQ(PixelAt(s, 1, 1), 0xFF0000u);
}

TEST(Resize, FixedPointStepsOfThe300By200Example)
{
    _dvkSurface s(300, 200, 1000, MEM_SYSTEM, 0);
    // The column sits from bit 8 upward and the row in the low byte, so each result pixel tells
    // which source pixel it was taken from. The top byte 0xAB shows that all 32 bits are copied.
    Paint(s, [](int x, int y) { return (uint32_t)(0xAB000000u | (x << 8) | y); });
    // The steps have ten fractional bits: 300 x 1024 / 256 = 1200 across and 200 x 1024 / 256 =
    // 800 down. Positions are cut, not rounded, and neighbouring pixels are not mixed.
    ASSERT_TRUE(s.Resize(256, 256));
    EXPECT_EQ(s.GetWidth(), 256);
    EXPECT_EQ(s.GetHeight(), 256);
    // Step 1200: column 255 takes 255 x 1200 >> 10 = 298; step 800: row 255 takes 199.
    EXPECT_EQ(PixelAt(s, 255, 255), 0xAB000000u | (298 << 8) | 199);
    EXPECT_EQ(PixelAt(s, 1, 1), 0xAB000000u | (1 << 8) | 0);  // 1200 >> 10 = 1, 800 >> 10 = 0
    EXPECT_EQ(PixelAt(s, 2, 2), 0xAB000000u | (2 << 8) | 1);  // 2400 >> 10 = 2, 1600 >> 10 = 1
    EXPECT_EQ(s.GetFlags() & (DVK_FLAG_COLORKEY | DVK_FLAG_SRCALPHA), 0u);
}

TEST(Resize, EightBitKeepsIndicesAndPalette)
{
    _dvkSurface s(4, 2, 1018, MEM_SYSTEM, 0);
    Paint(s, [](int x, int y) { return (uint32_t)(x + 4 * y); });
    ASSERT_TRUE(s.Resize(8, 4));
    // Doubling gives a step of 512 both ways: column 7 takes 3584 >> 10 = 3 and row 3 takes 1536
    // >> 10 = 1, so the index is 3 + 4 = 7.
    EXPECT_EQ(PixelAt(s, 7, 3), 7u);
    EXPECT_EQ(PixelAt(s, 2, 1), 1u);
    _dvkPalette p;
    s.GetPalette(p);
    EXPECT_EQ(p.Entries()[0xE0], 0xFF0000u);
}

TEST(Resize, RefusedCasesLeaveTheSurface)
{
    _dvkSurface rgb(10, 10, 1008, MEM_SYSTEM, 0);
    SDL_Surface* before = rgb.GetSDLSurface();
    // Resizing a 24-bit surface is refused, and the unchanged pointer and width show that the
    // refusal happens before anything is replaced.
    EXPECT_FALSE(rgb.Resize(16, 16));
    EXPECT_EQ(rgb.GetSDLSurface(), before);
    EXPECT_EQ(rgb.GetWidth(), 10);

    _dvkSurface argb(10, 10, 1000, MEM_SYSTEM, 0);
    before = argb.GetSDLSurface();
    // The current size is a success without work, while a zero or negative side is a failure; in
    // both cases the old surface stays.
    EXPECT_TRUE(argb.Resize(10, 10));
    EXPECT_EQ(argb.GetSDLSurface(), before);
    EXPECT_FALSE(argb.Resize(0, 10));
    EXPECT_FALSE(argb.Resize(10, -1));
    EXPECT_EQ(argb.GetSDLSurface(), before);
}

TEST(Crop, SmallerAndLargerThanTheSurface)
{
    _dvkSurface s(300, 100, 1000, MEM_SYSTEM, 0);
    Paint(s, [](int x, int y) { return (uint32_t)(0x7F000000u | (x << 8) | y); });
    ASSERT_TRUE(s.Crop({0, 0, 256, 100}));
    EXPECT_EQ(s.GetWidth(), 256);
    EXPECT_EQ(s.GetHeight(), 100);
    EXPECT_EQ(PixelAt(s, 255, 99), 0x7F000000u | (255 << 8) | 99);

    _dvkSurface t(4, 4, 1000, MEM_SYSTEM, 0);
    Paint(t, [](int, int) { return 0xFF112233u; });
    // A rectangle larger than the surface enlarges it: the old pixels stay at the top left, and
    // the new columns and rows are zero.
    ASSERT_TRUE(t.Crop({0, 0, 8, 6}));
    EXPECT_EQ(t.GetWidth(), 8);
    EXPECT_EQ(t.GetHeight(), 6);
    EXPECT_EQ(PixelAt(t, 3, 3), 0xFF112233u);
    EXPECT_EQ(PixelAt(t, 4, 0), 0u);
    EXPECT_EQ(PixelAt(t, 0, 4), 0u);

    _dvkSurface u(4, 4, 1000, MEM_SYSTEM, 0);
    EXPECT_FALSE(u.Crop({0, 0, 0, 4}));
    EXPECT_TRUE(u.Crop({0, 0, 4, 4}));
}

TEST(Crop, OffsetRectangleOfAnEightBitSurfaceKeepsIndices)
{
    _dvkSurface s(6, 6, 1016, MEM_SYSTEM, 0);
    _dvkPalette p;
    // With equal colours everywhere, a copy that matched pixels by colour would merge the indices
    // into one. Only a copy of the raw indices passes.
    for (int i = 0; i < 256; ++i) p.Lock()[i] = 0x000010;  // all entries alike
    s.SetPalette(p);
    Paint(s, [](int x, int y) { return (uint32_t)(x + 10 * y); });
    ASSERT_TRUE(s.Crop({2, 3, 3, 2}));
    // The rectangle starts at (2, 3), so the new corner holds 2 + 10 * 3 = 32, and (2, 1) holds
    // source pixel (4, 4) = 44.
    EXPECT_EQ(PixelAt(s, 0, 0), 32u);
    EXPECT_EQ(PixelAt(s, 2, 1), 44u);
    _dvkPalette back;
    s.GetPalette(back);
    EXPECT_EQ(back, p);
}

TEST(Fill, MapsTheColourToTheFormat)
{
    _dvkSurface s(3, 3, 1010, MEM_SYSTEM, 0);
    ASSERT_TRUE(s.Fill(0xFF0000));
    // Full red takes the top five bits of the 16-bit pixel, which is 0xF800.
    EXPECT_EQ(PixelAt(s, 2, 2), 0xF800u);
}

TEST(MoveToMemory, KeepsPixelsFormatAndPalette)
{
    _dvkSurface s(5, 5, 1017, MEM_SYSTEM, 0);
    SetPixel(s, 4, 4, 77);
    ASSERT_TRUE(s.MoveToMemory(MEM_VIDEO, 0));
    EXPECT_EQ(PixelAt(s, 4, 4), 77u);
    _dvkPalette p;
    s.GetPalette(p);
    // The entry for 77 must still be the grey 0x4D4D4D, so the palette has to move along with the
    // indices.
    EXPECT_EQ(p.Entries()[77], 0x4D4D4Du);

    _dvkSurface t(3, 3, 1000, MEM_SYSTEM, 0);
    SetPixel(t, 0, 0, 0xC0FFEE00);
    ASSERT_TRUE(t.MoveToMemory(MEM_SYSTEM, 0));
    EXPECT_EQ(PixelAt(t, 0, 0), 0xC0FFEE00u);  // the alpha byte travels with the pixel
}

TEST(Resize, FormatWithAlphaMaskCopiesInsteadOfBlending)
{
    _dvkSurface s(2, 2, 1001, MEM_SYSTEM, 0);
    // Format 1001 has an alpha mask, but blending is a separate choice made at creation; without
    // the flag, pixels are copied.
    EXPECT_EQ(s.GetFlags() & DVK_FLAG_SRCALPHA, 0u);
    Paint(s, [](int, int) { return 0x40FF8000u; });
    ASSERT_TRUE(s.Resize(4, 4));
    // Blending onto an empty surface with alpha 0x40 would cut the colours to about a quarter, so
    // the unchanged value proves a plain copy.
    EXPECT_EQ(PixelAt(s, 3, 3), 0x40FF8000u);
    _dvkSurface blended(2, 2, 1001, MEM_SYSTEM, DVK_CREATE_SRCALPHA);
    EXPECT_EQ(blended.GetFlags() & DVK_FLAG_SRCALPHA, (uint32_t)DVK_FLAG_SRCALPHA);
}

TEST(Surface, SourceAlphaPixelsAreCopiedByCopyMoveAndCrop)
{
    // A surface made with source alpha blends when blitted; copying, moving or cropping it must
    // keep its pixels as they are.
    auto paint = [](_dvkSurface& surface) {
        // ASSERT_TRUE returns from the function it stands in, so the lambda must return nothing,
        // and a failure leaves only the lambda, not the test.
        ASSERT_TRUE(surface.CreateSurface(2, 1, 1001, MEM_SYSTEM, DVK_CREATE_SRCALPHA));
        SetPixel(surface, 0, 0, 0x80FF0000);
        // A pixel with alpha 0 is the strictest probe: blended, it would leave no trace, so
        // 0x123456 can survive only a real copy.
        SetPixel(surface, 1, 0, 0x00123456);
    };
    _dvkSurface s, copy, cropped;
    paint(s);
    paint(cropped);
    ASSERT_TRUE(copy.CopySurface(s));
    // One column wider than the source, so the crop has to build a new surface and transfer the
    // pixels instead of keeping the old one.
    ASSERT_TRUE(cropped.Crop({0, 0, 3, 1}));
    // Moved only after the copy above was taken from it, and with the source alpha flag given
    // again, since the flag is checked on the moved surface.
    ASSERT_TRUE(s.MoveToMemory(MEM_SYSTEM, DVK_CREATE_SRCALPHA));
    for (_dvkSurface* result : {&copy, &cropped, &s}) {
        EXPECT_EQ(PixelAt(*result, 0, 0), 0x80FF0000u);
        EXPECT_EQ(PixelAt(*result, 1, 0), 0x00123456u);
    }
    EXPECT_EQ(s.GetFlags() & DVK_FLAG_SRCALPHA, (uint32_t)DVK_FLAG_SRCALPHA);
    // The source itself still blends afterwards.
    _dvkSurface target(1, 1, 1001, MEM_SYSTEM, 0);
    ASSERT_TRUE(s.Blit(target, 0, 0));
    // Alpha 0x80 over black gives 255 x 128 / 256 = 127.5, cut to 0x7F. The result's top byte is
    // not compared.
    EXPECT_EQ(PixelAt(target, 0, 0) & 0xFFFFFF, 0x7F0000u);
}
