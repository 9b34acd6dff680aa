// Texture objects in a real GL context: the default checker texture, CTexture loading with size
// rules, masks and alpha, uploads, and the material texture upload with its filters and storage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/options.h"
#include "render/ctexture.h"
#include "render/hrglscn.h"
#include "render/texturepixels.h"
#include "scene/scn_core.h"
#include "surface/sdlvideo_surface.h"
#include "unit/render/gl_window.h"
#include "unit/render/test_archive.h"

// Size of level 0 of the texture bound to GL_TEXTURE_2D.
static void BoundTextureSize(GLint* w, GLint* h)
{
    // Both queries read whatever texture is bound to GL_TEXTURE_2D, so the caller has to bind
    // first.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
}

// Level 0 of the bound texture as 0xAARRGGBB words.
static std::vector<uint32_t> BoundTexturePixels()
{
    GLint w = 0, h = 0;
    BoundTextureSize(&w, &h);
    // One 32-bit word per texel keeps rows a multiple of four bytes, so GL's default pack
    // alignment adds no padding and the vector needs no extra room.
    std::vector<uint32_t> pixels((size_t)w * h);
    // BGRA bytes put blue first in memory, which a little-endian machine reads as 0xAARRGGBB. A
    // texture stored without alpha reads back with alpha 255.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class Textures : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // In alpha.tga the alpha is 30 times the column, 0 to 210, so it fits the top byte.
        // mask.png holds 200 in its top left quarter, 100 in the bottom left and 0 in the right
        // half, so each area can be told apart after stretching.
        OpenTestArchive({
            {"tex\\100x60.tga", MakeTGA24(100, 60, 0x336699)},
            {"tex\\640x480.tga", MakeTGA24(640, 480, 0x102030)},
            {"tex\\4x4.tga", MakeTGA24(4, 4, 0x808080)},
            {"tex\\alpha.tga", MakeTGA32(8, 8, [](int x, int) { return (uint32_t)(x * 30) << 24 | 0x00FF00; })},
            {"tex\\mask.png", MakeGreyPNG(4, 4, [](int x, int y) { return x < 2 ? (y < 2 ? 200 : 100) : 0; })},
            {"tex\\mask24.tga", MakeTGA24(8, 8, 0xFFFFFF)},
        });
    }
};

TEST_F(Textures, DefaultTextureIsAnEightPixelChecker)
{
    CreateDefaultTexture();
    // Name 0 is GL's default texture object, so the checker must have been uploaded there and not
    // under a generated name.
    glBindTexture(GL_TEXTURE_2D, 0);
    GLint w = 0, h = 0;
    BoundTextureSize(&w, &h);
    ASSERT_EQ(w, 128);
    ASSERT_EQ(h, 128);
    std::vector<uint32_t> pixels = BoundTexturePixels();
    // Steps of 3 and 5 share no factor with the 16-texel period, so the samples reach each offset
    // inside a dark and light pair without reading all 16384 texels.
    for (int i = 0; i < 128; i += 3)
        for (int j = 0; j < 128; j += 5) {
            // Bit 3 of i ^ j changes every 8 texels along either axis. At (0, 0) it is clear and
            // gives grey 8; at (0, 10) it is set and gives 255. The multiplication by 0x010101
            // copies the grey into all three channels.
            uint32_t grey = ((i ^ j) & 8) ? 255 : 8;
            ASSERT_EQ(pixels[i * 128 + j], 0xFF000000u | grey * 0x010101u) << i << "," << j;
        }
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(Textures, LoadFromFileRoundsSidesToClampedPowersOfTwo)
{
    // Sides round up first and are limited to 8..256 afterwards: 100 x 60 becomes 128 x 64, 640 x
    // 480 would be 1024 x 512 and ends at 256 x 256, and 4 x 4 rises to 8 x 8. The second name
    // differs in letter case from the archive member, so the lookup has to ignore case.
    struct Case { const char* name; int w, h; } cases[] = {
        {"tex\\100x60.tga", 128, 64}, {"Tex\\640X480.TGA", 256, 256}, {"tex\\4x4.tga", 8, 8}};
    for (const Case& c : cases) {
        CTexture t;
        ASSERT_EQ(t.LoadFromFile(c.name, nullptr, 0, 0), 1) << c.name;
        EXPECT_EQ(t.GetWidth(), c.w) << c.name;
        EXPECT_EQ(t.GetHeight(), c.h) << c.name;
        ASSERT_EQ(t.UploadToGL(), 1);
        glBindTexture(GL_TEXTURE_2D, t.GetTextureId());
        GLint w = 0, h = 0;
        BoundTextureSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(BoundTexturePixels()[0] >> 24, 0xFFu) << "24-bit images become opaque";
    }
}

TEST_F(Textures, ArgbImageKeepsItsAlphaWithoutAMask)
{
    CTexture t;
    ASSERT_EQ(t.LoadFromFile("tex\\alpha.tga", nullptr, 0, 0), 1);
    ASSERT_EQ(t.UploadToGL(), 1);
    glBindTexture(GL_TEXTURE_2D, t.GetTextureId());
    std::vector<uint32_t> pixels = BoundTexturePixels();
    // Column 3 carries 3 x 30 = 90. The image is already 8 x 8, so no resizing blends neighbouring
    // columns.
    EXPECT_EQ(pixels[3], 90u << 24 | 0x00FF00u);
    // A fully transparent texel must still keep its green.
    EXPECT_EQ(pixels[0], 0x0000FF00u);
}

TEST_F(Textures, MaskIsResizedToTheTextureAndAddsItsBias)
{
    // The bias is added to the mask value and stops at 255: with bias 100, 200 becomes 255 instead
    // of wrapping to 44, 100 becomes 200 and 0 becomes 100.
    struct Case { uint8_t bias; uint32_t topLeft, bottomLeft, right; } cases[] = {
        {0, 200, 100, 0}, {100, 255, 200, 100}};
    for (const Case& c : cases) {
        CTexture t;
        ASSERT_EQ(t.LoadFromFile("tex\\100x60.tga", "tex\\mask.png", c.bias, 1), 1);
        _dvkSurface* s = t.GetSurface();
        ASSERT_EQ(s->GetWidth(), 128);
        const uint32_t* p = (const uint32_t*)s->Lock();
        // The pitch is in bytes while p steps in 32-bit pixels, hence the division.
        int pitch = s->GetPitch() / 4;
        EXPECT_EQ(p[0] >> 24, c.topLeft);                 // mask 4 x 4 stretched to 128 x 64
        // Each mask pixel covers 32 x 16 texels here, so row 40, column 10 falls in mask row 2,
        // column 0, which holds 100. Row 5, column 100 falls in mask row 0, column 3, which holds
        // 0.
        EXPECT_EQ(p[40 * pitch + 10] >> 24, c.bottomLeft);
        EXPECT_EQ(p[5 * pitch + 100] >> 24, c.right);
        EXPECT_EQ(p[0] & 0xFFFFFF, 0x336699u);
        s->Unlock();
    }
}

TEST_F(Textures, FailuresKeepThePreviousState)
{
    CTexture t;
    ASSERT_EQ(t.LoadFromFile("tex\\4x4.tga", nullptr, 0, 0), 1);
    _dvkSurface* before = t.GetSurface();
    // Capturing keeps anything the failing loads print out of the test log; each capture ends with
    // its matching GetCaptured call.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.LoadFromFile(nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(t.LoadFromFile("tex\\missing.tga", nullptr, 0, 1), 0);
    // The image itself loads in other tests, so this failure comes from the mask. The old surface
    // may therefore be replaced only once image and mask are both ready.
    EXPECT_EQ(t.LoadFromFile("tex\\100x60.tga", "tex\\mask24.tga", 0, 1), 0);  // 8bpp masks only
    EXPECT_EQ(t.LoadFromFile("tex\\100x60.tga", "tex\\nomask.png", 0, 1), 0);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.GetSurface(), before);
    // The width is still the 8 that 4 x 4 rounds up to; a half-finished load of the 100 x 60 image
    // would show as 128.
    EXPECT_EQ(t.GetWidth(), 8);
}

TEST_F(Textures, UploadNeedsASurfaceAndKeepsOneLiveName)
{
    CTexture empty;
    EXPECT_EQ(empty.UploadToGL(), 0);
    EXPECT_EQ(empty.GetTextureId(), CTEXTURE_NONE);
    EXPECT_FALSE(empty.IsTexture());
    EXPECT_EQ(empty.DeleteTexture(), 0);
    EXPECT_EQ(empty.FreeSurface(), 0);

    CTexture t;
    ASSERT_EQ(t.LoadFromFile("tex\\4x4.tga", nullptr, 0, 0), 1);
    ASSERT_EQ(t.UploadToGL(), 1);
    uint32_t first = t.GetTextureId();
    ASSERT_EQ(t.UploadToGL(), 1);
    // A second upload may get the same name back from GL, which is fine. The check fails only when
    // the first name is still alive beside a different new one, which would leak a texture on each
    // upload.
    EXPECT_FALSE(glIsTexture(first) && first != t.GetTextureId());
    EXPECT_TRUE(t.IsTexture());
    GLint clamp = 0, filter = 0;
    glBindTexture(GL_TEXTURE_2D, t.GetTextureId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &clamp);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // CTexture clamps at its edges, unlike the default checker and the material textures, which
    // repeat.
    EXPECT_EQ(clamp, GL_CLAMP);
    EXPECT_EQ(filter, GL_LINEAR);
    // The name is copied before the delete so that GL can still be asked about it afterwards.
    uint32_t name = t.GetTextureId();
    EXPECT_EQ(t.DeleteTexture(), 1);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(t.FreeSurface(), 1);
    EXPECT_EQ(t.GetWidth(), 0);
}

// A material record with the fields the upload reads.
static c_material MakeMaterial(int32_t blend, uint8_t flags2, uint32_t shading = 0x301)
{
    c_material m;
    memset(&m, 0, sizeof(m));
    // The name points at a string literal, so code given this record must not write to it or free
    // it.
    m.name = (char*)"test material";
    m.shading = shading;
    m.flags2 = flags2;
    m.blend = blend;
    return m;
}

TEST_F(Textures, MaterialUploadBringsSidesInto8To256)
{
    // The width is held to 8..256 in these cases, but the height is not always: 4 x 512 is
    // expected as 8 x 512, with its height left above 256.
    struct Case { int w, h, texW, texH; } cases[] = {
        {4, 128, 8, 128}, {512, 128, 256, 128}, {4, 512, 8, 512}, {64, 32, 64, 32}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        _dvkSurface s(c.w, c.h, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
        s.Fill(0x204060);
        c_material m = MakeMaterial(4, 0);
        uint32_t name = UploadMaterialTexture(&s, &m);
        ASSERT_NE(name, 0u);
        EXPECT_EQ(m.texture.runtime.texture_name, name);
        // The upload resizes the caller's surface in place, so its old size is gone afterwards.
        EXPECT_EQ(s.GetWidth(), c.texW);
        glBindTexture(GL_TEXTURE_2D, name);
        GLint w = 0, h = 0;
        BoundTextureSize(&w, &h);
        EXPECT_EQ(w, c.texW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.texH) << c.w << "x" << c.h;
        glDeleteTextures(1, &name);
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(Textures, MaterialUploadFilterTable)
{
    // With mipmaps on, the options 1000 to 1003 pick the four mipmap filters and 1 gives the
    // nearest one. With mipmaps off, 1 means linear and 1003 falls back to nearest. For
    // magnification 1 is linear, while 0 and 2 are nearest.
    struct Case { int mipmaps, minFilter, magFilter; GLenum expectMin, expectMag; } cases[] = {
        {1, 1000, 1, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR}, {1, 1001, 0, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
        {1, 1002, 1, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},  {1, 1003, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {1, 1, 1, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},     {0, 1, 2, GL_LINEAR, GL_NEAREST},
        {0, 1003, 1, GL_NEAREST, GL_LINEAR},
    };
    // The options are globals shared with the other tests, so their values are put back at the
    // end.
    int saved[3] = {CFG_OGL_GENERATEMIPMAPS, CFG_OGL_MINFILTER, CFG_OGL_MAGFILTER};
    for (const Case& c : cases) {
        CFG_OGL_GENERATEMIPMAPS = c.mipmaps;
        CFG_OGL_MINFILTER = c.minFilter;
        CFG_OGL_MAGFILTER = c.magFilter;
        _dvkSurface s(16, 16, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
        c_material m = MakeMaterial(0, 0);
        uint32_t name = UploadMaterialTexture(&s, &m);
        ASSERT_NE(name, 0u);
        GLint minFilter = 0, magFilter = 0, wrap = 0, levels = 0;
        // There is no bind here: these queries rely on the upload leaving its texture bound.
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &levels);
        EXPECT_EQ((GLenum)minFilter, c.expectMin) << c.mipmaps << " " << c.minFilter;
        EXPECT_EQ((GLenum)magFilter, c.expectMag) << c.magFilter;
        EXPECT_EQ(wrap, GL_REPEAT);
        // Halving 16 gives 8, 4, 2 and 1, so level 4 is one texel wide. A level that was not
        // created reports width 0.
        EXPECT_EQ(levels, c.mipmaps ? 1 : 0) << "level 4 of a 16 x 16 mip chain";
        glDeleteTextures(1, &name);
    }
    CFG_OGL_GENERATEMIPMAPS = saved[0];
    CFG_OGL_MINFILTER = saved[1];
    CFG_OGL_MAGFILTER = saved[2];
}

TEST_F(Textures, MaterialStorageFollowsBlendKindAndAnimation)
{
    // Blend 0 is stored without alpha unless the material is animated or its shading is 0x110.
    // Blend 2 needs both the animated flag and CFG_MAT_USETAMDATA, and blends 4 and 16 have alpha
    // with neither.
    struct Case { int32_t blend; uint8_t flags2; int useTam; uint32_t shading; bool alpha; } cases[] = {
        {0, 0, 0, 0x301, false}, {0, SCN_MAT2_ANIMATED, 0, 0x301, true}, {2, 0, 1, 0x301, false},
        {2, SCN_MAT2_ANIMATED, 0, 0x301, false}, {2, SCN_MAT2_ANIMATED, 1, 0x301, true},
        {4, 0, 0, 0x301, true}, {16, 0, 0, 0x301, true}, {0, 0, 0, 0x110, true},
    };
    int saved[2] = {CFG_OGL_GENERATEMIPMAPS, CFG_MAT_USETAMDATA};
    CFG_OGL_GENERATEMIPMAPS = 0;
    for (const Case& c : cases) {
        CFG_MAT_USETAMDATA = c.useTam;
        _dvkSurface s(8, 8, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
        s.Fill(0x112233);  // alpha byte 0
        c_material m = MakeMaterial(c.blend, c.flags2, c.shading);
        uint32_t name = UploadMaterialTexture(&s, &m);
        ASSERT_NE(name, 0u);
        GLint alphaBits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
        EXPECT_EQ(alphaBits > 0, c.alpha) << c.blend << " " << (int)c.flags2 << " " << c.useTam;
        // The surface follows the storage: without alpha it has been converted to 24 bits by the
        // time the upload returns.
        EXPECT_EQ(s.GetBitsPerPixel(), c.alpha ? 32 : 24);
        uint32_t texel = BoundTexturePixels()[0];
        EXPECT_EQ(texel & 0xFFFFFF, 0x112233u);
        // Animated materials of blend 0 or 2 that get alpha storage come out opaque although the
        // fill left alpha at 0; the other alpha cases keep that 0.
        bool opaqueAnimated = c.flags2 && c.blend != 4 && c.alpha && c.shading != 0x110;
        // Without alpha storage GL would report 255 whatever the surface held, so the check would
        // say nothing.
        if (c.alpha) {
            EXPECT_EQ(texel >> 24, opaqueAnimated ? 255u : 0u);
        }
        glDeleteTextures(1, &name);
    }
    CFG_OGL_GENERATEMIPMAPS = saved[0];
    CFG_MAT_USETAMDATA = saved[1];
}

TEST_F(Textures, MaterialUploadTintsByTheAmbientColour)
{
    int saved = CFG_LGH_USEAMBIENT;
    CFG_LGH_USEAMBIENT = 1;
    float ambient[3] = {SceneAmbient[0], SceneAmbient[1], SceneAmbient[2]};
    SceneAmbient[0] = 0.5f;
    SceneAmbient[1] = 1.0f;
    SceneAmbient[2] = 0.25f;
    _dvkSurface s(8, 8, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0);
    s.Fill(0xC8C8C8);
    c_material m = MakeMaterial(4, 0);
    ASSERT_NE(UploadMaterialTexture(&s, &m), 0u);
    // 0xC8 is 200, and the factors 0.5, 1.0 and 0.25 give 100, 200 and 50, or 0x64, 0xC8 and 0x32.
    EXPECT_EQ(BoundTexturePixels()[0] & 0xFFFFFF, 0x64C832u);
    CFG_LGH_USEAMBIENT = saved;
    for (int i = 0; i < 3; ++i) SceneAmbient[i] = ambient[i];
}
