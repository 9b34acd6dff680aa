// Fuzz target over the three image decoders: every input is decoded as PNG, BMP and TGA, and
// through the loader that tries them in turn. A decoded surface is walked completely, so a size
// that disagrees with its pixels shows up under the sanitizers.
#include <cstddef>
#include <cstdint>

#include "archive/binfile.h"
#include "surface/sdlvideo_imageloader.h"
#include "surface/sdlvideo_surface.h"

static const struct {
    bool (*decode)(binfile*, _dvkSurface*);
} decoders[] = {{LoadPNGFile}, {LoadBMPFile}, {LoadTGAFile}};

// Reads every pixel byte of a decoded surface.
static unsigned TouchPixels(_dvkSurface& surface)
{
    const uint8_t* pixels = (const uint8_t*)surface.Lock();
    if (!pixels) return 0;
    unsigned sum = 0;
    int rowBytes = surface.GetWidth() * surface.GetBytesPerPixel();
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < rowBytes; ++x) sum += pixels[(size_t)y * surface.GetPitch() + x];
    surface.Unlock();
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24)) return 0;
    mbinfile file;
    file.OpenMemory((void*)data, (int32_t)size, 0);
    volatile unsigned sink = 0;
    for (const auto& decoder : decoders) {
        _dvkSurface surface;
        if (decoder.decode(&file, &surface)) sink = sink + TouchPixels(surface);
    }
    _dvkSurface surface;
    if (surface.LoadImageFrom(&file, MEM_SYSTEM)) sink = sink + TouchPixels(surface);
    (void)sink;
    return 0;
}
