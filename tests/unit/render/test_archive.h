// Image members for the texture tests, and the archive they are opened from
// (unit/surface/image_archive.h), so textures load by name through the real loaders.
#pragma once

#include <vector>

#include "unit/surface/image_archive.h"
#include "unit/surface/image_fixtures.h"

// A 32-bit top-down TGA of `width` x `height` whose pixel (x, y) is f(x, y) as 0xAARRGGBB.
template <typename F> inline fixtures::Bytes MakeTGA32(int width, int height, F f)
{
    fixtures::Bytes pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = f(x, y);
            pixels.insert(pixels.end(), {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16), (uint8_t)(p >> 24)});
        }
    return fixtures::MakeTGA(2, width, height, 32, 0x20, pixels);
}

// A 24-bit top-down TGA filled with one colour 0xRRGGBB.
inline fixtures::Bytes MakeTGA24(int width, int height, uint32_t rgb)
{
    fixtures::Bytes pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {(uint8_t)rgb, (uint8_t)(rgb >> 8), (uint8_t)(rgb >> 16)});
    return fixtures::MakeTGA(2, width, height, 24, 0x20, pixels);
}

// An 8-bit grey PNG of `width` x `height` whose pixel (x, y) is f(x, y).
template <typename F> inline fixtures::Bytes MakeGreyPNG(int width, int height, F f)
{
    fixtures::Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) samples.push_back((uint8_t)f(x, y));
    return fixtures::MakePNG(width, height, PNG_COLOR_TYPE_GRAY, 8, samples);
}
