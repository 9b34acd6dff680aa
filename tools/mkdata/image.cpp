// image: pixel buffers, anti-aliased shapes, noise, mask filters and the TGA, BMP and PNG writers.
// Needs libpng and the C++ standard library.

#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// Pictures are float RGBA buffers that are built up by blending. A distance function tells how far
// a pixel centre lies from a shape's edge, Coverage turns that into 0..1, and BlendOver mixes the
// colour in by that amount. Masks take a second route: they can be blurred or grown first, and are
// then painted through the same BlendOver. The noise functions keep no state and rest on Hash01,
// so equal arguments give equal values. Values stay floats until the writers turn them into bytes
// through ToByte.
SColor Rgb8(int r, int g, int b, int a) {
  return SColor{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

SColor Mix(const SColor& a, const SColor& b, float t) {
  return SColor{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                a.a + (b.a - a.a) * t};
}

SImage::SImage(int width, int height, SColor fill)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}

SMask::SMask(int width, int height, float fill)
    : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}

// Pixels outside the picture are skipped, so shapes and masks may hang over its border.
void BlendOver(SImage& img, int x, int y, const SColor& c, float coverage) {
  if (x < 0 || y < 0 || x >= img.w || y >= img.h) return;
  const float sa = std::clamp(c.a * coverage, 0.0f, 1.0f);
  // Since oa is never below sa, leaving here at zero keeps the division below from becoming 0/0 on
  // a fully transparent pixel.
  if (sa <= 0.0f) return;
  SColor& d = img.at(x, y);
  // Laying 0.5 over an alpha of 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. A channel of 1 over 0 then
  // becomes 0.5 / 0.75 = 0.67, because straight alpha needs the weighted sum divided by the new
  // alpha.
  const float oa = sa + d.a * (1.0f - sa);
  const auto channel = [&](float s, float dst) { return (s * sa + dst * d.a * (1.0f - sa)) / oa; };
  d = SColor{channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), oa};
}

// A pixel centre exactly on the edge gets 0.5; the ramp reaches 1 half a pixel inside and 0 half a
// pixel outside.
float Coverage(float distance) { return std::clamp(0.5f - distance, 0.0f, 1.0f); }

SRect Around(float cx, float cy, float reach) {
  SRect r;
  r.x0 = static_cast<int>(std::floor(cx - reach));
  r.y0 = static_cast<int>(std::floor(cy - reach));
  r.x1 = static_cast<int>(std::ceil(cx + reach)) + 1;
  r.y1 = static_cast<int>(std::ceil(cy + reach)) + 1;
  return r;
}

void FillShapeWith(SImage& img, const ShapeDistance& shape,
                   const std::function<SColor(float x, float y)>& colour, SRect bounds) {
  // Clipping to the picture makes the huge default bounds cost no more than one visit to each
  // pixel.
  for (int y = std::max(0, bounds.y0); y < std::min(img.h, bounds.y1); ++y) {
    for (int x = std::max(0, bounds.x0); x < std::min(img.w, bounds.x1); ++x) {
      // Shapes are sampled at the pixel centre, so pixel 0 is tested at 0.5.
      const float fx = x + 0.5f, fy = y + 0.5f;
      const float cov = Coverage(shape(fx, fy));
      if (cov > 0.0f) BlendOver(img, x, y, colour(fx, fy), cov);
    }
  }
}

void FillShape(SImage& img, const ShapeDistance& shape, const SColor& c, SRect bounds) {
  FillShapeWith(img, shape, [&](float, float) { return c; }, bounds);
}

float DistDisc(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}

float DistEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  // Scaled distance, corrected by the gradient length: close enough for small eccentricity.
  const float nx = (x - cx) / rx, ny = (y - cy) / ry;
  const float k = std::hypot(nx, ny);
  // At the centre the gradient is zero too, and the quotient below would be 0/0; the nearest edge
  // lies at the shorter radius.
  if (k < 1e-6f) return -std::min(rx, ry);
  const float grad = std::hypot(nx / rx, ny / ry);
  // For a circle this is exact: k is dist / r and grad is dist / r², so the result is dist - r.
  return (k - 1.0f) * k / grad;
}

float DistSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // Clamping to the end points gives the line round caps, and a segment of zero length becomes a
  // disc of radius halfWidth.
  const float t = len2 > 0.0f ? std::clamp((px * dx + py * dy) / len2, 0.0f, 1.0f) : 0.0f;
  return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

float DistRoundRect(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  // The box is shrunk by the radius, and the last line grows it back with round corners. For 0..20
  // by 0..10 and radius 2, the halves are 8 and 3; the corner (20, 10) gives q = (2, 2) and a
  // distance of 2.83 - 2 = 0.83, so it lies outside.
  const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float DistSnowflake(float x, float y, float cx, float cy, float r, float halfWidth, int branches) {
  const float kSector = 3.14159265f / 3.0f;
  const float dx = x - cx, dy = y - cy, dist = std::hypot(dx, dy);
  // Fold the point into the upper half of one arm's sector; the crystal is symmetric.
  float a = std::atan2(dy, dx) + kSector * 0.5f;
  // The angle wraps into -30..30 degrees around the nearest arm, and fabs then folds it onto one
  // side. For example 50 degrees becomes 80, wraps to 20, and ends as -10, so it is treated as 10.
  a = a - kSector * std::floor(a / kSector) - kSector * 0.5f;
  const float px = dist * std::cos(std::fabs(a)), py = dist * std::sin(std::fabs(a));
  const float c60 = 0.5f, s60 = 0.8660254f;
  // Branches: where they leave the arm and how long they are, as fractions of r.
  const float kAt[2] = {0.4f, 0.66f}, kLength[2] = {0.34f, 0.24f};
  // With one pair of branches the loop stops after index 0, so the second entries are only
  // padding.
  const float kOne[2] = {0.58f, 0.0f}, kOneLength[2] = {0.27f, 0.0f};
  float d = DistSegment(px, py, 0, 0, r, 0, halfWidth);
  for (int b = 0; b < branches && b < 2; ++b) {
    const float at = (branches == 1 ? kOne[b] : kAt[b]) * r;
    const float len = (branches == 1 ? kOneLength[b] : kLength[b]) * r;
    // Thanks to the fold, this one segment stands for the branches on both sides of all six arms.
    // Taking the minimum joins the shapes.
    d = std::min(d, DistSegment(px, py, at, 0, at + len * c60, len * s60, halfWidth));
  }
  // Adds a solid disc in the middle, 0.16 of the radius wide from its centre.
  return std::min(d, dist - 0.16f * r);
}

float DistTurnedEllipse(float x, float y, float cx, float cy, float rx, float ry, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  const float dx = x - cx, dy = y - cy;
  // The point is turned back by the angle instead of turning the ellipse. At 90 degrees the offset
  // (0, 5) becomes (5, 0), so rx then runs down the screen.
  return DistEllipse(dx * c + dy * s, -dx * s + dy * c, 0, 0, rx, ry);
}

float DistPolygon(float x, float y, const std::vector<float>& pts) {
  const size_t n = pts.size() / 2;
  float best = 1e30f;
  bool inside = false;
  // Starting j at the last point closes the outline. An empty list skips the loop and returns
  // 1e30, which gives no coverage.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
    best = std::min(best, DistSegment(x, y, xi, yi, xj, yj, 0.0f));
    // Even-odd test: each edge crossed to the right of the point flips the state. The first
    // condition also rules out level edges, so yj - yi is not zero in the division.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside ? -best : best;
}

float Hash01(uint32_t a, uint32_t b, uint32_t seed) {
  uint32_t h = a * 0x8DA6B343u ^ b * 0xD8163841u ^ seed * 0xCB1AB31Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // A float holds 24 bits exactly, and dividing by 2^24 - 1 lets both 0 and 1 occur.
  return (h & 0xFFFFFFu) / 16777215.0f;
}

float ValueNoise(float x, float y, float size, uint32_t seed) {
  const float fx = x / size, fy = y / size;
  const float x0 = std::floor(fx), y0 = std::floor(fy);
  const float tx = fx - x0, ty = fy - y0;
  // The smoothed weights have zero slope at the cell borders, so neighbouring cells join without a
  // visible crease.
  const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  // Going through a signed integer keeps negative cells defined: -1 becomes 0xFFFFFFFF, and ix + 1
  // wraps to 0, so cells on both sides of zero share their corners.
  const uint32_t ix = static_cast<uint32_t>(static_cast<int32_t>(x0));
  const uint32_t iy = static_cast<uint32_t>(static_cast<int32_t>(y0));
  const float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
  const float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float Fbm(float x, float y, float size, int octaves, uint32_t seed) {
  float sum = 0.0f, weight = 0.5f, total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += ValueNoise(x, y, size, seed + i) * weight;
    total += weight;
    size *= 0.5f;
    weight *= 0.5f;
  }
  // Three octaves weigh 0.5 + 0.25 + 0.125 = 0.875; dividing by that keeps the result in 0..1. At
  // least one octave is needed.
  return sum / total;
}

// One box pass of radius r along rows (horizontal) or columns, clamping at the borders.
static void BoxPass(SMask& m, int r, bool horizontal) {
  const int n = horizontal ? m.w : m.h, lines = horizontal ? m.h : m.w;
  std::vector<float> line(n), out(n);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < n; ++i) line[i] = horizontal ? m.at(i, l) : m.at(l, i);
    float sum = 0.0f;
    // Sums the window around sample 0, repeating the border value. With r = 2 the first sample
    // counts three times.
    for (int i = -r; i <= r; ++i) sum += line[std::clamp(i, 0, n - 1)];
    for (int i = 0; i < n; ++i) {
      out[i] = sum / (2 * r + 1);
      // Sliding the window adds one sample and drops one, so the cost does not grow with r.
      // Results go to out because line must keep its old values for the later drops.
      sum += line[std::clamp(i + r + 1, 0, n - 1)] - line[std::clamp(i - r, 0, n - 1)];
    }
    for (int i = 0; i < n; ++i) (horizontal ? m.at(i, l) : m.at(l, i)) = out[i];
  }
}

void BlurMask(SMask& m, int radius) {
  if (radius <= 0) return;
  // Each round spreads values by up to radius pixels along both axes, so a radius of 4 reaches 12
  // pixels.
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(m, radius, true);
    BoxPass(m, radius, false);
  }
}

SMask DilateMask(const SMask& m, float radius) {
  SMask out(m.w, m.h);
  const int r = static_cast<int>(std::ceil(radius));
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      float best = 0.0f;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          // The pen has a soft rim: with radius 2, an offset of (2, 0) weighs 0.5 and (1, 2) about
          // 0.26.
          const float pen = Coverage(std::hypot(static_cast<float>(dx), static_cast<float>(dy)) - radius);
          best = std::max(best, m.get(x + dx, y + dy) * pen);
        }
      }
      out.at(x, y) = best;
    }
  }
  return out;
}

void PaintMaskWith(SImage& img, const SMask& m, int dx, int dy,
                   const std::function<SColor(int x, int y)>& colour) {
  for (int y = 0; y < m.h; ++y) {
    for (int x = 0; x < m.w; ++x) {
      const float cov = m.at(x, y);
      // The callback gets picture coordinates, not mask coordinates, and may be called for pixels
      // beyond the border that BlendOver then drops.
      if (cov > 0.0f) BlendOver(img, x + dx, y + dy, colour(x + dx, y + dy), cov);
    }
  }
}

void PaintMask(SImage& img, const SMask& m, int dx, int dy, const SColor& c) {
  PaintMaskWith(img, m, dx, dy, [&](int, int) { return c; });
}

SImage MirrorX(const SImage& img) {
  SImage out(img.w, img.h);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) out.at(x, y) = img.at(img.w - 1 - x, y);
  return out;
}

SImage MirrorY(const SImage& img) {
  SImage out(img.w, img.h);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) out.at(x, y) = img.at(x, img.h - 1 - y);
  return out;
}

SImage Crop(const SImage& img, int x0, int y0, int w, int h) {
  SImage out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.at(x, y) = img.at(x0 + x, y0 + y);
  return out;
}

// Clamping first keeps the rounded value within a byte; 0.5 gives 127.5, which rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Appends a little-endian integer of the given byte count.
static void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> EncodeTga32(const SImage& img) {
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // true colour, no map
  out.reserve(18 + img.px.size() * 4);
  PutLE(out, img.w, 2);
  PutLE(out, img.h, 2);
  out.push_back(32);
  out.push_back(0x28);
  // Pixels are stored top row first, as the descriptor declares, so no flip is needed.
  for (const SColor& c : img.px) {
    out.push_back(ToByte(c.b));
    out.push_back(ToByte(c.g));
    out.push_back(ToByte(c.r));
    out.push_back(ToByte(c.a));
  }
  return out;
}

std::vector<uint8_t> EncodeBmp24(const SImage& img) {
  // Rounds up to a multiple of 4: a width of 5 needs 15 bytes and gets 16.
  const uint32_t rowBytes = (img.w * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * img.h;
  std::vector<uint8_t> out = {'B', 'M'};
  // The pixels start after 14 bytes of file header and 40 of info header.
  PutLE(out, 54 + pixelBytes, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);  // info header: size, width, height, planes, bits, no compression
  PutLE(out, img.w, 4);
  PutLE(out, img.h, 4);
  PutLE(out, 1, 2);
  PutLE(out, 24, 2);
  PutLE(out, 0, 4);
  PutLE(out, pixelBytes, 4);
  PutLE(out, 2835, 4);  // 72 dots per inch
  PutLE(out, 2835, 4);
  PutLE(out, 0, 4);
  PutLE(out, 0, 4);
  // A positive height in the header means the bottom row comes first.
  for (int y = img.h - 1; y >= 0; --y) {
    for (int x = 0; x < img.w; ++x) {
      const SColor& c = img.at(x, y);
      out.push_back(ToByte(c.b * c.a));
      out.push_back(ToByte(c.g * c.a));
      out.push_back(ToByte(c.r * c.a));
    }
    out.resize(out.size() + rowBytes - img.w * 3, 0);
  }
  return out;
}

// Writes the prepared rows through libpng; false when libpng reports an error.
static bool WritePngRows(png_structp png, png_infop info, FILE* f, int w, int h,
                         png_bytepp rows) {
  // libpng errors jump back to this point. The vectors live in the caller, so the jump skips no
  // destructor.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

bool WritePng(const std::string& path, const SImage& img) {
  std::vector<uint8_t> bytes;
  bytes.reserve(img.px.size() * 4);
  for (const SColor& c : img.px) {
    for (float v : {c.r, c.g, c.b, c.a}) bytes.push_back(ToByte(v));
  }
  std::vector<png_bytep> rows(img.h);
  // The rows point into bytes, which must be complete by now, since growing it could move the
  // data.
  for (int y = 0; y < img.h; ++y) rows[y] = bytes.data() + static_cast<size_t>(y) * img.w * 4;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "mkdata: cannot create %s\n", path.c_str());
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info && WritePngRows(png, info, f, img.w, img.h, rows.data());
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed even after a failed write; a failed final flush
  // also makes the result false.
  ok = fclose(f) == 0 && ok;
  if (!ok) fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
  return ok;
}
