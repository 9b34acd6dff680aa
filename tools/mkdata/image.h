// image: the small pixel buffers the picture generators draw into, and the image file writers.
// Pixels are straight-alpha RGBA floats 0..1; shapes are drawn from signed distances so that
// every edge is anti-aliased. Writers: uncompressed 32-bit TGA with alpha (top row first),
// 24-bit BMP, and PNG through libpng. Everything is deterministic. Needs libpng.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour with straight alpha, each channel 0..1.
struct SColor {
  float r, g, b, a;
};

// A colour from 8-bit channels.
SColor Rgb8(int r, int g, int b, int a = 255);

// Linear mix of two colours (t 0 gives a, 1 gives b).
SColor Mix(const SColor& a, const SColor& b, float t);

// An RGBA picture. Pixel (0, 0) is the top-left corner.
struct SImage {
  int w = 0, h = 0;
  std::vector<SColor> px;
  SImage() = default;
  SImage(int width, int height, SColor fill = SColor{0, 0, 0, 0});
  SColor& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
  const SColor& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// A one-channel coverage or height map, values usually 0..1.
struct SMask {
  int w = 0, h = 0;
  std::vector<float> v;
  SMask() = default;
  SMask(int width, int height, float fill = 0.0f);
  float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
  float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
  // The value at (x, y), 0 outside the map.
  float get(int x, int y) const { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : at(x, y); }
};

// Signed distance of a pixel centre (x, y) to a shape: negative inside, in pixels.
typedef std::function<float(float x, float y)> ShapeDistance;

// A pixel rectangle [x0, x1) x [y0, y1); the default covers any image.
struct SRect {
  int x0 = -1000000, y0 = -1000000, x1 = 1000000, y1 = 1000000;
};

// The rectangle around a centre with the given reach in every direction.
SRect Around(float cx, float cy, float reach);

// Blends c over the pixel with the given coverage 0..1 (source over, straight alpha).
void BlendOver(SImage& img, int x, int y, const SColor& c, float coverage);

// Draws a shape in one colour with an anti-aliased edge (coverage from the distance).
// Only pixels inside bounds are visited (a speed-up for small shapes on big pictures).
void FillShape(SImage& img, const ShapeDistance& shape, const SColor& c, SRect bounds = SRect());

// Draws a shape whose colour depends on the pixel; colour (x, y) is called for covered pixels.
void FillShapeWith(SImage& img, const ShapeDistance& shape,
                   const std::function<SColor(float x, float y)>& colour, SRect bounds = SRect());

// Coverage of a shape at a pixel: 1 inside, 0 outside, a one-pixel ramp across the edge.
float Coverage(float distance);

// Distances of simple shapes (centre or corner coordinates in pixels).
float DistDisc(float x, float y, float cx, float cy, float r);
float DistEllipse(float x, float y, float cx, float cy, float rx, float ry);
float DistSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
float DistRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius);
// A six-armed snow crystal of radius r with one or two pairs of branches on each arm; halfWidth
// is half the line width.
float DistSnowflake(float x, float y, float cx, float cy, float r, float halfWidth, int branches = 2);
// Distance to an ellipse turned by angle (radians, clockwise on screen since y grows down).
float DistTurnedEllipse(float x, float y, float cx, float cy, float rx, float ry, float angle);
// Distance to a closed polygon of n points (xs, ys alternate in pts).
float DistPolygon(float x, float y, const std::vector<float>& pts);

// Repeatable value noise 0..1 over the plane, with the given feature size in pixels and seed;
// Fbm sums octaves of it (each half the size and half the weight).
float ValueNoise(float x, float y, float size, uint32_t seed);
float Fbm(float x, float y, float size, int octaves, uint32_t seed);

// A repeatable hash of three integers to 0..1 (for scattering stars, sparkles and flakes).
float Hash01(uint32_t a, uint32_t b, uint32_t seed);

// Blurs the mask with three box passes of the given radius (close to a gaussian).
void BlurMask(SMask& m, int radius);

// Grows the mask by radius pixels with a round pen (for outlines).
SMask DilateMask(const SMask& m, float radius);

// Paints the colour over the image with the mask as coverage, offset by (dx, dy).
void PaintMask(SImage& img, const SMask& m, int dx, int dy, const SColor& c);

// Paints through the mask with a colour that depends on the pixel.
void PaintMaskWith(SImage& img, const SMask& m, int dx, int dy,
                   const std::function<SColor(int x, int y)>& colour);

// Flips an image left to right or top to bottom.
SImage MirrorX(const SImage& img);
SImage MirrorY(const SImage& img);

// Copies a rectangle of the image (must lie inside it).
SImage Crop(const SImage& img, int x, int y, int w, int h);

// Converts a channel value 0..1 to a byte, rounding and clamping.
uint8_t ToByte(float v);

// File images. TGA: 18-byte header, image type 2, 32 bits, descriptor 0x28 (8 alpha bits, top row
// first), pixels B, G, R, A. BMP: file and info headers, 24 bits, bottom row first, rows padded to
// 4 bytes, pixels B, G, R, alpha dropped (blended over black).
std::vector<uint8_t> EncodeTga32(const SImage& img);
std::vector<uint8_t> EncodeBmp24(const SImage& img);

// Writes an 8-bit RGBA PNG file; false with a message on standard error when it cannot.
bool WritePng(const std::string& path, const SImage& img);
