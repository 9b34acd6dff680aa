// texturepixels: pixel operations on texture surfaces; see texturepixels.h. Needs the surfaces,
// the diagnosing allocator and the engine options.
#include "render/texturepixels.h"

#include <cstring>

#include "base/diagalloc.h"
#include "base/options.h"
#include "surface/sdlvideo_surface.h"

// Checks a surface, then rewrites its pixels, mostly just their alpha byte. Operations that work
// pixel by pixel pass a lambda to ForEachPixel, which locks, walks and unlocks;
// ForEachPixelWithMask wraps that walk in the lock of a second, 8-bit surface. FlipVertical and
// AddBorders move whole rows and do their own locking.
#define MODULE "texturepixels"
#define ALPHA_SHIFT 24
#define RGB_MASK 0x00FFFFFFu
#define MAGENTA 0x00FF00FFu
#define CHECKER_BIT 8
#define CHECKER_LIGHT 255
#define CHECKER_DARK 8

float SceneAmbient[3] = {1.0f, 1.0f, 1.0f};

static bool IsArgb8888(const _dvkSurface* s)
{
    return s && s->GetFormat() == _dvkFormat(DVK_FORMAT_ARGB8888);
}

static uint32_t WithAlpha(uint32_t pixel, uint32_t alpha)
{
    return (pixel & RGB_MASK) | (alpha << ALPHA_SHIFT);
}

// Calls f(pixel, x, y) for every 32-bit pixel of a locked surface; false when the lock fails.
template <typename F> static bool ForEachPixel(_dvkSurface* s, F f)
{
    uint8_t* pixels = (uint8_t*)s->Lock();
    if (!pixels) return false;
    for (int y = 0; y < s->GetHeight(); ++y) {
        // Rows are found by pitch, in bytes, because a row may end in padding. The pixel is passed
        // by reference, so f writes straight into the surface.
        uint32_t* row = (uint32_t*)(pixels + (size_t)y * s->GetPitch());
        for (int x = 0; x < s->GetWidth(); ++x) f(row[x], x, y);
    }
    s->Unlock();
    return true;
}

// Calls f(pixel, maskByte) for every pixel of a 32-bit surface and the 8-bit surface beside it.
template <typename F> static bool ForEachPixelWithMask(_dvkSurface* s, _dvkSurface* mask, F f)
{
    const uint8_t* bytes = (const uint8_t*)mask->Lock();
    if (!bytes) return false;
    int pitch = mask->GetPitch();
    // The mask is read at the coordinates of s, so callers must first check that it is large
    // enough. It is unlocked even when locking s fails.
    bool done = ForEachPixel(s, [&](uint32_t& p, int x, int y) { f(p, bytes[(size_t)y * pitch + x]); });
    mask->Unlock();
    return done;
}

int SetAlphaConstant(_dvkSurface* surface, uint8_t alpha)
{
    if (!surface || surface->GetBitsPerPixel() != 32) return 0;
    return ForEachPixel(surface, [&](uint32_t& p, int, int) { p = WithAlpha(p, alpha); });
}

int SetAlphaFromMask(_dvkSurface* surface, _dvkSurface* mask, uint8_t bias)
{
    if (!IsArgb8888(surface) || !mask || mask->GetBitsPerPixel() != 8 ||
        mask->GetWidth() < surface->GetWidth() || mask->GetHeight() < surface->GetHeight())
        return 0;
    return ForEachPixelWithMask(surface, mask, [&](uint32_t& p, uint8_t m) {
        // The sum is formed as an int, so it can pass 255 and be capped: mask 250 with bias 10
        // gives 260, stored as 255.
        uint32_t a = bias ? m + bias : m;
        p = WithAlpha(p, a > 255 ? 255 : a);
    });
}

int SetAlphaFromTransparencyMap(_dvkSurface* surface, _dvkSurface* map, bool invert)
{
    if (!IsArgb8888(surface) || !map || map->GetBitsPerPixel() != 8 ||
        map->GetWidth() != surface->GetWidth() || map->GetHeight() != surface->GetHeight())
        return 0;
    _dvkPalette palette;
    map->GetPalette(palette);
    // Brightness is worked out once per palette entry, and the pixel loop only looks it up. A
    // colour (10, 20, 40) sums to 70 and gives 23, or 232 when inverted.
    uint8_t intensity[DVK_PALETTE_ENTRIES];
    for (int i = 0; i < DVK_PALETTE_ENTRIES; ++i) {
        uint32_t c = palette.Entries()[i];
        int v = (int)((float)(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) * 0.33333334f);
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        intensity[i] = (uint8_t)(invert ? 255 - v : v);
    }
    return ForEachPixelWithMask(surface, map, [&](uint32_t& p, uint8_t index) {
        p = WithAlpha(p, intensity[index]);
    });
}

int ApplyMagentaKey(_dvkSurface* surface, uint8_t alpha, int mode)
{
    if (!surface || surface->GetBytesPerPixel() != 4) return 0;
    // With alpha 100, mode 0 gives magenta 0 and the rest 155; mode 1 gives 255 and 100. A
    // non-zero mode counts as 1.
    uint32_t keyed = mode ? 255 : 0;
    uint32_t other = mode ? alpha : 255 - alpha;
    return ForEachPixel(surface, [&](uint32_t& p, int, int) {
        p = WithAlpha(p, (p & RGB_MASK) == MAGENTA ? keyed : other);
    });
}

int TintByAmbient(_dvkSurface* surface)
{
    if (!CFG_LGH_USEAMBIENT) return 1;
    if (!IsArgb8888(surface)) return 0;
    return ForEachPixel(surface, [](uint32_t& p, int, int) {
        // The products are not clamped, so the factors must stay within 0 to 1; a result above 255
        // would spill into the next channel. 200 at 0.5 becomes 100.
        uint32_t r = (uint32_t)(((p >> 16) & 0xFF) * SceneAmbient[0]);
        uint32_t g = (uint32_t)(((p >> 8) & 0xFF) * SceneAmbient[1]);
        uint32_t b = (uint32_t)((p & 0xFF) * SceneAmbient[2]);
        p = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    });
}

int FlipVertical(_dvkSurface* surface)
{
    if (!surface || !surface->GetSDLSurface()) return 0;
    int height = surface->GetHeight(), pitch = surface->GetPitch();
    if (height == 0 || surface->GetWidth() == 0) return 1;
    uint8_t* pixels = (uint8_t*)surface->Lock();
    if (!pixels) return 0;
    size_t bytes = (size_t)height * pitch;
    // In a 4-row image row 0 takes row 3, so without the copy the last row would find its source
    // already overwritten.
    uint8_t* copy = (uint8_t*)DiagMalloc(bytes, MODULE, __LINE__, "temp flipv 32bpp");
    memcpy(copy, pixels, bytes);
    for (int y = 0; y < height; ++y)
        memcpy(pixels + (size_t)y * pitch, copy + (size_t)(height - 1 - y) * pitch, (size_t)pitch);
    DiagFree(copy, MODULE, __LINE__);
    surface->Unlock();
    return 1;
}

int FillChecker(_dvkSurface* surface)
{
    if (!IsArgb8888(surface)) return 0;
    return ForEachPixel(surface, [](uint32_t& p, int x, int y) {
        // Squares are 8 pixels wide: (0, 0) and (8, 8) are dark, (8, 0) is light. The
        // multiplication repeats v in the three colour bytes.
        uint32_t v = ((x ^ y) & CHECKER_BIT) ? CHECKER_LIGHT : CHECKER_DARK;
        p = 0xFF000000u | v * 0x010101u;
    });
}

_dvkSurface* AddBorders(_dvkSurface* surface, int width, int height)
{
    if (!IsArgb8888(surface) || width <= 0 || height <= 0) return nullptr;
    _dvkSurface* bordered = DiagNewSurface(MODULE, __LINE__, "tmp_add_borders32bpp");
    if (!bordered->CreateSurface(width, height, DVK_FORMAT_ARGB8888, MEM_SYSTEM, 0)) {
        DiagDeleteSurface(bordered);
        return nullptr;
    }
    const uint8_t* from = (const uint8_t*)surface->Lock();
    // A null `to` stands for either lock failing, so only a lock on the old surface may need
    // undoing.
    uint8_t* to = from ? (uint8_t*)bordered->Lock() : nullptr;
    if (!to) {
        if (from) surface->Unlock();
        DiagDeleteSurface(bordered);
        return nullptr;
    }
    int rows = surface->GetHeight() < height ? surface->GetHeight() : height;
    int columns = surface->GetWidth() < width ? surface->GetWidth() : width;
    size_t rowBytes = (size_t)columns * 4;
    for (int y = 0; y < rows; ++y)
        memcpy(to + (size_t)y * bordered->GetPitch(), from + (size_t)y * surface->GetPitch(), rowBytes);
    bordered->Unlock();
    surface->Unlock();
    // From here the caller's old pointer is dead and only the returned surface may be used.
    DiagDeleteSurface(surface);
    return bordered;
}
