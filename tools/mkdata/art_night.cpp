// art_night: the winter night background: sky gradient with a faint aurora, stars, the moon,
// three layers of snowy hills with pine trees and two lit cottages, glints on the snow.
// Needs image and pictures.

#include <algorithm>
#include <cmath>

#include "pictures.h"

// One hill layer: ridge height by x, colours at the ridge and below, seed of its shape.
struct SHill {
  float base, amplitude, size;
  SColor ridge, low;
  uint32_t seed;
};

static const SHill kHills[] = {
    {318, 60, 220, {0.50f, 0.58f, 0.80f, 1}, {0.20f, 0.26f, 0.48f, 1}, 21},
    {372, 70, 260, {0.76f, 0.82f, 0.95f, 1}, {0.36f, 0.44f, 0.68f, 1}, 33},
    {430, 50, 300, {0.96f, 0.97f, 1.00f, 1}, {0.62f, 0.70f, 0.88f, 1}, 47},
};

// Smooth ramp from 0 at e0 to 1 at e1.
static float Ramp(float e0, float e1, float v) {
  const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// Height of the hill's ridge at x: rolling noise around its base line.
static float RidgeY(const SHill& hill, float x) {
  const float n = (Fbm(x, 0, hill.size, 3, hill.seed) - 0.5f) * 2.4f;
  return hill.base - hill.amplitude * (0.5f + n);
}

static void DrawSky(SImage& img) {
  const SColor stops[4] = {Rgb8(3, 5, 22), Rgb8(12, 20, 62), Rgb8(38, 52, 112), Rgb8(92, 104, 160)};
  for (int y = 0; y < img.h; ++y) {
    const float t = std::min(1.0f, y / 330.0f) * 3.0f;
    const int i = std::min(2, static_cast<int>(t));
    const SColor sky = Mix(stops[i], stops[i + 1], t - i);
    for (int x = 0; x < img.w; ++x) {
      // A faint green-blue aurora band that wanders across the upper sky.
      const float centre = 120 + 70 * (Fbm(x, 0, 180, 3, 5) - 0.5f) * 2 - x * 0.08f;
      const float band = std::exp(-std::pow((y - centre) / 26.0f, 2.0f));
      const float curtain = 0.5f + 0.5f * Fbm(x, y * 0.15f, 22, 3, 9);
      img.at(x, y) = Mix(sky, Rgb8(70, 220, 170), band * curtain * 0.22f);
    }
  }
}

static void DrawStars(SImage& img) {
  for (uint32_t i = 0; i < 320; ++i) {
    const float x = img.w * Hash01(i, 1, 7), y = 330 * Hash01(i, 2, 7) * Hash01(i, 5, 7) + 4;
    const float bright = 0.35f + 0.65f * Hash01(i, 3, 7);
    const float r = 0.45f + 0.75f * Hash01(i, 4, 7) * bright;
    const SColor c = Mix(Rgb8(255, 255, 255), Rgb8(190, 210, 255), Hash01(i, 6, 7));
    FillShape(img, [&](float px, float py) { return DistDisc(px, py, x, y, r); }, Mix(SColor{c.r, c.g, c.b, 0}, c, bright),
              Around(x, y, 3));
    if (bright > 0.975f) {  // the brightest twinkle with a small cross
      FillShape(img, [&](float px, float py) {
        return std::min(DistSegment(px, py, x - 4, y, x + 4, y, 0.3f), DistSegment(px, py, x, y - 4, x, y + 4, 0.3f));
      }, SColor{c.r, c.g, c.b, 0.7f}, Around(x, y, 7));
    }
  }
}

static void DrawMoon(SImage& img) {
  const float mx = 468, my = 62, r = 24;
  for (int y = 0; y < 200; ++y)
    for (int x = 300; x < img.w; ++x) {
      const float d = std::hypot(x + 0.5f - mx, y + 0.5f - my) / r;
      if (d > 1.0f) BlendOver(img, x, y, Rgb8(200, 215, 255), 0.35f * std::exp(-(d - 1.0f) * 1.6f));
    }
  FillShapeWith(img, [&](float x, float y) { return DistDisc(x, y, mx, my, r); },
                [&](float x, float y) {
                  const float spots = Fbm(x, y, 9, 3, 61);
                  return Mix(Rgb8(255, 252, 232), Rgb8(206, 204, 196), Ramp(0.5f, 0.75f, spots));
                },
                Around(mx, my, r + 2));
}

// A pine: three stacked triangles on a trunk, snow on the tips; (x, y) is the foot.
static void DrawPine(SImage& img, float x, float y, float h, const SColor& green) {
  FillShape(img, [&](float px, float py) { return DistSegment(px, py, x, y, x, y - h * 0.2f, h * 0.04f); },
            Rgb8(40, 28, 30), Around(x, y, h));
  for (int t = 0; t < 3; ++t) {
    const float top = y - h * (0.45f + 0.27f * t), half = h * (0.30f - 0.07f * t);
    const float foot = top + h * 0.42f;
    const std::vector<float> tri = {x, top, x + half, foot, x - half, foot};
    FillShapeWith(img, [&](float px, float py) { return DistPolygon(px, py, tri); },
                  [&](float px, float py) {
                    const float snow = Ramp(0.55f, 0.8f, Fbm(px, py, 2.5f, 2, 13)) * Ramp(foot, top, py + 2);
                    return Mix(green, Rgb8(236, 242, 255), snow);
                  },
                  Around(x, y - h * 0.5f, h));
  }
}

// A small cottage with a snowy roof and a warm lit window; (x, y) is the middle of its foot.
static void DrawCottage(SImage& img, float x, float y, float s) {
  FillShape(img, [&](float px, float py) { return DistRoundRect(px, py, x - 9 * s, y - 12 * s, x + 9 * s, y, 0.5f); },
            Rgb8(58, 42, 52), Around(x, y, 24 * s));
  const std::vector<float> roof = {x - 12 * s, y - 11 * s, x, y - 22 * s, x + 12 * s, y - 11 * s};
  FillShape(img, [&](float px, float py) { return DistPolygon(px, py, roof); }, Rgb8(232, 238, 252), Around(x, y, 24 * s));
  for (int side = -1; side <= 1; side += 2) {
    const float wx = x + side * 4.5f * s, wy = y - 6.5f * s;
    for (int py = static_cast<int>(wy - 12 * s); py < wy + 12 * s; ++py)
      for (int px = static_cast<int>(wx - 12 * s); px < wx + 12 * s; ++px) {
        const float d = std::hypot(px + 0.5f - wx, py + 0.5f - wy) / (7 * s);
        BlendOver(img, px, py, Rgb8(255, 190, 90), 0.35f * std::exp(-d * d * 2));
      }
    FillShape(img, [&](float px, float py) { return DistRoundRect(px, py, wx - 2.2f * s, wy - 2.2f * s, wx + 2.2f * s, wy + 2.2f * s, 0.3f); },
              Rgb8(255, 214, 120), Around(wx, wy, 4 * s));
  }
}

static void DrawHill(SImage& img, const SHill& hill) {
  for (int x = 0; x < img.w; ++x) {
    const float ridge = RidgeY(hill, x + 0.5f);
    for (int y = std::max(0, static_cast<int>(ridge) - 1); y < img.h; ++y) {
      const float cov = std::clamp(y + 0.5f - ridge + 0.5f, 0.0f, 1.0f);
      const float depth = Ramp(0, 90, y - ridge);
      const float texture = Fbm(x, y * 2.5f, 40, 3, hill.seed + 1) - 0.5f;
      SColor c = Mix(hill.ridge, hill.low, depth);
      c = Mix(c, Rgb8(255, 255, 255), std::max(0.0f, texture) * 0.25f * (1 - depth));
      c = Mix(c, hill.low, std::max(0.0f, -texture) * 0.3f);
      BlendOver(img, x, y, c, cov);
    }
  }
}

static void DrawGlints(SImage& img) {
  for (uint32_t i = 0; i < 140; ++i) {
    const float x = img.w * Hash01(i, 1, 71);
    const float y = RidgeY(kHills[2], x) + 4 + (img.h - RidgeY(kHills[2], x)) * Hash01(i, 2, 71);
    BlendOver(img, static_cast<int>(x), static_cast<int>(y), Rgb8(255, 255, 255), 0.5f + 0.5f * Hash01(i, 3, 71));
  }
}

bool DrawWinterNight(SImage& img) {
  DrawSky(img);
  DrawStars(img);
  DrawMoon(img);
  DrawHill(img, kHills[0]);
  for (int i = 0; i < 26; ++i) {  // a dark forest on the far hill
    const float x = 8 + i * 24.5f + 10 * Hash01(i, 1, 3);
    DrawPine(img, x, RidgeY(kHills[0], x) + 6, 18 + 14 * Hash01(i, 2, 3), Rgb8(18, 34, 52));
  }
  DrawHill(img, kHills[1]);
  DrawCottage(img, 150, RidgeY(kHills[1], 150) + 8, 1.4f);
  DrawCottage(img, 468, RidgeY(kHills[1], 468) + 8, 1.2f);
  const float pines[][2] = {{40, 46}, {96, 38}, {210, 40}, {420, 34}, {520, 48}, {600, 40}};
  for (const auto& p : pines) DrawPine(img, p[0], RidgeY(kHills[1], p[0]) + 10, p[1], Rgb8(20, 62, 50));
  DrawHill(img, kHills[2]);
  DrawGlints(img);
  return true;
}
