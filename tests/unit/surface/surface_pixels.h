// Reading and writing single pixels of a surface in tests, for 1, 2, 3 and 4 bytes per pixel.
// Needs the surfaces.
#pragma once

#include <cstdint>
#include <cstring>

#include "surface/sdlvideo_surface.h"

namespace fixtures {

// The pixel value at (x, y), its bytes taken little-endian.
inline uint32_t PixelAt(_dvkSurface& s, int x, int y)
{
    const uint8_t* p = (const uint8_t*)s.Lock() + y * s.GetPitch() + x * s.GetBytesPerPixel();
    uint32_t v = 0;
    memcpy(&v, p, s.GetBytesPerPixel());
    s.Unlock();
    return v;
}

// Writes the low bytes of `v` as the pixel at (x, y).
inline void SetPixel(_dvkSurface& s, int x, int y, uint32_t v)
{
    uint8_t* p = (uint8_t*)s.Lock() + y * s.GetPitch() + x * s.GetBytesPerPixel();
    memcpy(p, &v, s.GetBytesPerPixel());
    s.Unlock();
}

}  // namespace fixtures
