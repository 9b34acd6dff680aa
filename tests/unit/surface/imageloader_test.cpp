// Image loaders: PNG, TGA and BMP decoding from memory files, damaged and truncated images, and
// loading archive members by name.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>

#include "archive/binfile.h"
#include "archive/cfl.h"
#include "unit/surface/image_archive.h"
#include "unit/surface/image_fixtures.h"
#include "unit/surface/surface_pixels.h"
#include "surface/sdlvideo_imageloader.h"
#include "surface/sdlvideo_surface.h"

using fixtures::Bytes;
using fixtures::PixelAt;

// Runs one decoder directly on the bytes. The memory file is gone when this returns while the
// tests read pixels afterwards, so the surface may not depend on the file.
static bool Decode(bool (*decoder)(binfile*, _dvkSurface*), const Bytes& bytes, _dvkSurface& s)
{
    mbinfile file;
    file.OpenMemory((void*)bytes.data(), (int32_t)bytes.size(), 0);
    return decoder(&file, &s);
}

// Goes through the surface's own loader, which has to find the matching decoder itself, unlike
// Decode, where the test names it.
static bool LoadFrom(const Bytes& bytes, _dvkSurface& s)
{
    mbinfile file;
    file.OpenMemory((void*)bytes.data(), (int32_t)bytes.size(), 0);
    return s.LoadImageFrom(&file, MEM_SYSTEM);
}

// A 24-bit image of 3 x 2 pixels: B, G, R bytes, pixel (x, y) = (10x + y, 100 + y, 200 + x).
static Bytes BGRRow(int y)
{
    Bytes row;
    for (int x = 0; x < 3; ++x) row.insert(row.end(), {(uint8_t)(10 * x + y), (uint8_t)(100 + y), (uint8_t)(200 + x)});
    return row;
}

// Takes the first row by value and extends that copy, so the caller's bytes stay as they were.
static Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// BMP rows of the 3 x 2 image, padded to 12 bytes.
static std::vector<Bytes> BMPRows()
{
    // Three pixels of 3 bytes make 9, and three zero bytes bring the row to the multiple of 4 that
    // BMP requires.
    return {Concat(BGRRow(0), {0, 0, 0}), Concat(BGRRow(1), {0, 0, 0})};
}

// The value PixelAt reads for these bytes, with blue lowest. Pixel (2, 1) has the bytes 21, 101,
// 202 and so the value 0xCA6515.
static uint32_t BGRPixel(int x, int y)
{
    return (uint32_t)(200 + x) << 16 | (uint32_t)(100 + y) << 8 | (uint32_t)(10 * x + y);
}

TEST(PNGLoader, GreyFourBitKeepsValuesOverAGreyRamp)
{
    Bytes samples;  // 4 x 4 pixels, two per byte: values 0..15 in reading order
    // The left pixel of a pair sits in the high four bits: i = 2 gives the byte 0x23.
    for (int i = 0; i < 16; i += 2) samples.push_back((uint8_t)(i << 4 | (i + 1)));
    Bytes png = fixtures::MakePNG(4, 4, PNG_COLOR_TYPE_GRAY, 4, samples);
    _dvkSurface s;
    ASSERT_TRUE(Decode(LoadPNGFile, png, s));
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    // The samples are widened to one byte each but not scaled, so 15 stays 15 and does not become
    // 255.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(s, i % 4, i / 4), (uint32_t)i);
    _dvkPalette p, grey;
    s.GetPalette(p);
    grey.SetGreyRamp();
    EXPECT_EQ(p, grey);
}

TEST(PNGLoader, RgbaKeepsAlphaInTheTopByte)
{
    Bytes samples = {10, 20, 30, 40, 50, 60, 70, 80};  // R, G, B, A of two pixels
    Bytes png = fixtures::MakePNG(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, samples);
    _dvkSurface s;
    ASSERT_TRUE(Decode(LoadPNGFile, png, s));
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1000));
    // The file order R, G, B, A becomes alpha, red, green, blue from the top byte down: 40, 10,
    // 20, 30 is 0x28, 0x0A, 0x14, 0x1E.
    EXPECT_EQ(PixelAt(s, 0, 0), 0x280A141Eu);
    EXPECT_EQ(PixelAt(s, 1, 0), 0x50323C46u);
}

TEST(PNGLoader, RgbSixteenBitAndInterlacedAndPaletted)
{
    // Samples of 16 bits store the high byte first. The low bytes are all 0x99, so any of them
    // reaching the pixel would show.
    Bytes rgb16 = {0x12, 0x99, 0x34, 0x99, 0x56, 0x99};
    _dvkSurface a;
    ASSERT_TRUE(Decode(LoadPNGFile, fixtures::MakePNG(1, 1, PNG_COLOR_TYPE_RGB, 16, rgb16), a));
    EXPECT_TRUE(a.GetFormat() == _dvkFormat(1008));
    EXPECT_EQ(PixelAt(a, 0, 0), 0x123456u);

    Bytes rgb;
    // Nine pixels a side reach past one 8x8 interlace tile. The last pixel has i = 80, so red is
    // 80 and blue is 255 - 80 = 175.
    for (int i = 0; i < 9 * 9; ++i) rgb.insert(rgb.end(), {(uint8_t)i, 0, (uint8_t)(255 - i)});
    _dvkSurface b;
    ASSERT_TRUE(Decode(LoadPNGFile, fixtures::MakePNG(9, 9, PNG_COLOR_TYPE_RGB, 8, rgb, {}, true), b));
    EXPECT_EQ(PixelAt(b, 8, 8), (80u << 16) | 175u);

    std::vector<png_color> palette = {{0, 0, 0}, {255, 0, 0}, {1, 2, 3}};
    _dvkSurface c;
    ASSERT_TRUE(Decode(LoadPNGFile, fixtures::MakePNG(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 1}, palette), c));
    EXPECT_EQ(c.GetBitsPerPixel(), 8);
    EXPECT_EQ(PixelAt(c, 0, 0), 2u);
    _dvkPalette p;
    c.GetPalette(p);
    EXPECT_EQ(p.Entries()[1], 0xFF0000u);
    EXPECT_EQ(p.Entries()[2], 0x010203u);
    // The file defines three colours; the entries after them must be zero, not left-over memory.
    EXPECT_EQ(p.Entries()[3], 0u);
}

// `png` with the IHDR width and height replaced (and its CRC made right again).
static Bytes ResizedPNG(Bytes png, uint32_t width, uint32_t height)
{
    // The image header's data starts at offset 16, after the 8-byte signature, a 4-byte length and
    // the 4-byte chunk type. Width and height follow each other there, highest byte first.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = (uint8_t)(width >> (24 - 8 * i));
        png[20 + i] = (uint8_t)(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. With a stale checksum the file would be refused for that
    // reason, and the size checks would never be reached.
    uint32_t crc = (uint32_t)crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = (uint8_t)(crc >> (24 - 8 * i));
    return png;
}

TEST(PNGLoader, HeaderSizesBeyondTheDataOrTheLimitAreRefused)
{
    Bytes png = fixtures::MakePNG(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, 8, Bytes(64, 9));
    _dvkSurface s;
    // A control: rewriting the true size must still decode, which shows that the helper itself
    // does not damage the file.
    ASSERT_TRUE(Decode(LoadPNGFile, ResizedPNG(png, 4, 4), s));
    // The first size would need 16000 x 16000 x 4 = 1,024,000,000 bytes, while the file was made
    // from 64 bytes of samples. The others are too high, too wide, or have no columns.
    struct Case { uint32_t w, h; } cases[] = {{16000, 16000}, {4, 100000}, {20000, 1}, {0, 4}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        EXPECT_FALSE(Decode(LoadPNGFile, ResizedPNG(png, c.w, c.h), s)) << c.w << "x" << c.h;
        // The surface held the 4 x 4 image from the control above, so null here means that a
        // failed load also drops the earlier picture.
        EXPECT_EQ(s.GetSDLSurface(), nullptr);
    }
    testing::internal::GetCapturedStderr();
}

TEST(PNGLoader, GreyWithAlphaIsRefused)
{
    Bytes png = fixtures::MakePNG(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, Bytes(8, 100));
    // Starts with a real surface, so the null check at the end proves that the failure emptied it.
    _dvkSurface s(4, 4, 1000, MEM_SYSTEM, 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Decode(LoadPNGFile, png, s));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\npng: bad image color type"), std::string::npos) << err;
    EXPECT_EQ(s.GetSDLSurface(), nullptr);
}

// Every cut of a valid image, and images whose header does not match their data, fail with an
// empty surface and touch nothing outside the file's bytes.
TEST(Loaders, TruncatedAndInconsistentImagesFailCleanly)
{
    Bytes rgb;
    for (int i = 0; i < 16 * 8; ++i) rgb.insert(rgb.end(), {(uint8_t)i, (uint8_t)(3 * i), 7});
    Bytes png = fixtures::MakePNG(16, 8, PNG_COLOR_TYPE_RGB, 8, rgb);
    // Descriptor 0 means that the lowest row is stored first, so row 1 comes before row 0.
    Bytes tga = fixtures::MakeTGA(2, 3, 2, 24, 0, Concat(BGRRow(1), BGRRow(0)));
    Bytes bmp = fixtures::MakeBMP(3, 2, 24, BMPRows());
    struct Case { const char* name; bool (*decoder)(binfile*, _dvkSurface*); const Bytes* bytes; } cases[] = {
        {"png", LoadPNGFile, &png}, {"tga", LoadTGAFile, &tga}, {"bmp", LoadBMPFile, &bmp}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        _dvkSurface whole;
        // The complete file must decode; otherwise the failures of its cuts would prove nothing.
        ASSERT_TRUE(Decode(c.decoder, *c.bytes, whole)) << c.name;
        // Runs from an empty file up to one byte short of the whole. For the PNG that last cut
        // only damages the checksum of the closing chunk, and even this must fail.
        for (size_t cut = 0; cut < c.bytes->size(); ++cut) {
            // A fresh heap copy of exactly `cut` bytes, so a read past it is caught by the sanitizer.
            Bytes part(c.bytes->begin(), c.bytes->begin() + cut);
            _dvkSurface s(2, 2, 1000, MEM_SYSTEM, 0);
            EXPECT_FALSE(Decode(c.decoder, part, s)) << c.name << " cut at " << cut;
            EXPECT_EQ(s.GetSDLSurface(), nullptr) << c.name << " cut at " << cut;
        }
    }
    testing::internal::GetCapturedStderr();

    // Each copy starts from a valid image and gets only the header changes below, so a refusal
    // comes from those fields alone.
    Bytes wide = tga, high = tga, zero = tga, longMap = tga, bmpWide = bmp, bmpColours = bmp;
    fixtures::PutLE(wide, 12, 4, 2);                 // four columns, data for three
    fixtures::PutLE(high, 14, 16385, 2);             // beyond the largest side
    fixtures::PutLE(zero, 12, 0, 2);                 // no columns
    longMap[1] = 1;                                  // a colour map the file does not hold
    fixtures::PutLE(longMap, 5, 200, 2);
    // With 24-bit entries the claimed map needs 200 x 3 = 600 bytes, but the whole file has 18 +
    // 18 = 36.
    longMap[7] = 24;
    fixtures::PutLE(bmpWide, 18, 20000, 4);          // beyond the largest side
    fixtures::PutLE(bmpColours, 28, 8, 2);           // 8-bit with 300 palette entries
    fixtures::PutLE(bmpColours, 46, 300, 4);
    struct Bad { const char* name; bool (*decoder)(binfile*, _dvkSurface*); Bytes bytes; } bad[] = {
        {"tga wide", LoadTGAFile, wide},    {"tga high", LoadTGAFile, high},
        {"tga zero", LoadTGAFile, zero},    {"tga map", LoadTGAFile, longMap},
        {"bmp wide", LoadBMPFile, bmpWide}, {"bmp colours", LoadBMPFile, bmpColours},
    };
    for (const Bad& b : bad) {
        _dvkSurface s;
        EXPECT_FALSE(Decode(b.decoder, b.bytes, s)) << b.name;
        EXPECT_EQ(s.GetSDLSurface(), nullptr) << b.name;
    }
}

TEST(TGALoader, BottomUpAndTopDownGiveTheSameSurface)
{
    Bytes bottomUp = Concat(BGRRow(1), BGRRow(0)), topDown = Concat(BGRRow(0), BGRRow(1));
    _dvkSurface a, b;
    ASSERT_TRUE(Decode(LoadTGAFile, fixtures::MakeTGA(2, 3, 2, 24, 0, bottomUp), a));
    // Descriptor 0x20 marks the top row as stored first. Both files describe the same picture, so
    // each must end with row 0 at the top.
    ASSERT_TRUE(Decode(LoadTGAFile, fixtures::MakeTGA(2, 3, 2, 24, 0x20, topDown), b));
    EXPECT_TRUE(a.GetFormat() == _dvkFormat(1008));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(PixelAt(a, x, y), BGRPixel(x, y));
            EXPECT_EQ(PixelAt(b, x, y), BGRPixel(x, y));
        }
}

TEST(TGALoader, ColourMappedWithIdFieldReadsItsMapAfterTheId)
{
    // 16-bit 5-5-5 map entries: red, green, blue; the map starts at 18 + 10 = 28.
    Bytes map = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00};
    Bytes tga = fixtures::MakeTGA(1, 3, 1, 8, 0x20, {2, 0, 1}, 10, 3, 16, map);
    // Checks the fixture before the loader: if the map did not start behind the ten ID bytes, the
    // colours below would test the wrong thing.
    ASSERT_EQ(tga[28], 0x00);
    ASSERT_EQ(tga[29], 0x7C);
    _dvkSurface s;
    ASSERT_TRUE(Decode(LoadTGAFile, tga, s));
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    EXPECT_EQ(PixelAt(s, 0, 0), 2u);
    EXPECT_EQ(PixelAt(s, 2, 0), 1u);
    _dvkPalette p;
    s.GetPalette(p);
    // Five bits can be widened to eight with the low three bits either zero or filled, so only the
    // upper five bits of each component are compared.
    EXPECT_EQ(p.Entries()[0] & 0xF8F8F8, 0xF80000u);
    EXPECT_EQ(p.Entries()[1] & 0xF8F8F8, 0x00F800u);
    EXPECT_EQ(p.Entries()[2] & 0xF8F8F8, 0x0000F8u);
    EXPECT_EQ(p.Entries()[3], 0u);
}

TEST(TGALoader, DepthsAndImageTypes)
{
    // One surface serves all the loads of this test, so each successful load must replace the
    // picture and format of the one before.
    _dvkSurface s;
    ASSERT_TRUE(Decode(LoadTGAFile, fixtures::MakeTGA(2, 1, 1, 16, 0, {0x00, 0x7C}), s));
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1012));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x7C00u);

    ASSERT_TRUE(Decode(LoadTGAFile, fixtures::MakeTGA(2, 1, 1, 32, 0, {1, 2, 3, 4}), s));
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1000));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x04030201u);

    struct Refused { int type, depth; } refused[] = {{9, 8}, {10, 24}, {3, 8}, {2, 15}, {2, 0}};
    for (const Refused& r : refused) {
        // Eight bytes are more than a single pixel needs at any of these depths, so the refusal
        // must come from the image type or depth and not from missing data.
        Bytes tga = fixtures::MakeTGA(r.type, 1, 1, r.depth, 0, Bytes(8, 0x11));
        EXPECT_FALSE(Decode(LoadTGAFile, tga, s)) << r.type << " " << r.depth;
        EXPECT_EQ(s.GetSDLSurface(), nullptr);
    }
}

TEST(BMPLoader, TwentyFourAndEightBitThroughSdl)
{
    Bytes bmp = fixtures::MakeBMP(3, 2, 24, BMPRows());
    _dvkSurface s;
    ASSERT_TRUE(Decode(LoadBMPFile, bmp, s));
    EXPECT_TRUE(s.GetFormat() == _dvkFormat(1008));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(s, x, y), BGRPixel(x, y));

    // Palette entries are stored as blue, green, red, zero, so 0x30, 0x20, 0x10 becomes the colour
    // 0x102030.
    Bytes palette = {0, 0, 0, 0, 0x30, 0x20, 0x10, 0};
    Bytes indexed = fixtures::MakeBMP(2, 1, 8, {{1, 0, 0, 0}}, palette);
    ASSERT_TRUE(Decode(LoadBMPFile, indexed, s));
    EXPECT_EQ(s.GetBitsPerPixel(), 8);
    EXPECT_EQ(PixelAt(s, 0, 0), 1u);
    _dvkPalette p;
    s.GetPalette(p);
    EXPECT_EQ(p.Entries()[1], 0x102030u);
}

TEST(LoadImageFrom, TriesPngThenBmpThenTga)
{
    Bytes tga = fixtures::MakeTGA(2, 1, 1, 32, 0, {9, 8, 7, 6});
    Bytes bmp = fixtures::MakeBMP(1, 1, 24, {{1, 2, 3, 0}});
    Bytes png = fixtures::MakePNG(1, 1, PNG_COLOR_TYPE_RGB, 8, {5, 6, 7});
    _dvkSurface s;
    ASSERT_TRUE(LoadFrom(tga, s));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x06070809u);
    ASSERT_TRUE(LoadFrom(bmp, s));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x030201u);
    ASSERT_TRUE(LoadFrom(png, s));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x050607u);
    // The bytes are all 'B', so the file lacks the "BM" mark as well as the PNG signature, and it
    // is no valid TGA header either. The picture of the preceding load must be gone afterwards.
    EXPECT_FALSE(LoadFrom(Bytes(40, 0x42), s));
    EXPECT_EQ(s.GetSDLSurface(), nullptr);
}

// The program archive with a few image members, opened once for the tests below.
class ArchiveImages : public testing::Test {
protected:
    // Runs once before the first test of this class; the tests share the archive and only read
    // from it. The third member holds TGA data under a .png name on purpose.
    static void SetUpTestSuite()
    {
        OpenTestArchive({{"ctex\\white.png", fixtures::MakePNG(1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3})},
                         {"Ctex\\Upper.png", fixtures::MakePNG(1, 1, PNG_COLOR_TYPE_RGB, 8, {4, 5, 6})},
                         {"pics\\named.png", fixtures::MakeTGA(2, 1, 1, 24, 0, {7, 8, 9})}});
    }
};

TEST_F(ArchiveImages, CapitalsAreLookedUpInSmallLetters)
{
    // Must be a writable array, since LoadImage changes the name to small letters in place, as the
    // comparison below shows.
    char name[] = "Ctex\\White.PNG";
    _dvkSurface s;
    ASSERT_TRUE(s.LoadImage(name, MEM_SYSTEM));
    EXPECT_STREQ(name, "ctex\\white.png");
    EXPECT_EQ(PixelAt(s, 0, 0), 0x010203u);

    char stored[] = "Ctex\\Upper.png";  // the archive holds it only with capitals
    EXPECT_FALSE(s.LoadImage(stored, MEM_SYSTEM));
    EXPECT_EQ(s.GetSDLSurface(), nullptr);
    // The member loader uses the name exactly as given, so it finds the capitals that LoadImage
    // has turned into small letters.
    EXPECT_TRUE(LoadPNGMember("Ctex\\Upper.png", &s));
}

TEST_F(ArchiveImages, ExtensionDoesNotChooseTheDecoder)
{
    char name[] = "pics\\named.png";
    _dvkSurface s;
    // The data is a TGA, so the PNG loader must refuse it, while LoadImage goes on to a decoder
    // that fits the content.
    EXPECT_FALSE(LoadPNGMember(name, &s));
    ASSERT_TRUE(s.LoadImage(name, MEM_VIDEO));
    EXPECT_EQ(PixelAt(s, 0, 0), 0x090807u);
}

TEST_F(ArchiveImages, MissingMemberFailsEveryDecoder)
{
    char name[] = "nothing.png";
    _dvkSurface s(2, 2, 1000, MEM_SYSTEM, 0);
    EXPECT_FALSE(s.LoadImage(name, MEM_SYSTEM));
    EXPECT_EQ(s.GetSDLSurface(), nullptr);
    // The name fails in each single loader too, so the failure above does not depend on which
    // decoder is tried.
    for (auto member : {LoadPNGMember, LoadBMPMember, LoadTGAMember}) EXPECT_FALSE(member(name, &s));
}
