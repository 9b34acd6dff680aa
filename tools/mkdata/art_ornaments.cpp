// art_ornaments: the small pictures of the disk: window icon, long-play icon, menu shadow, holly
// corners, screen snow flake and the wrapped present. Needs image, lettering and pictures.

#include <algorithm>
#include <cmath>

#include "lettering.h"
#include "pictures.h"

// Radians from degrees.
static float Rad(float degrees) { return degrees * 3.14159265f / 180.0f; }

// Smooth ramp from 0 at e0 to 1 at e1.
static float Smooth(float e0, float e1, float v) {
  const float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

bool DrawWindowIcon(SImage& img) {
  const float c = img.w * 0.5f;
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const float glow = 1.0f - std::min(1.0f, std::hypot(x + 0.5f - c, y + 0.5f - c) / (c * 1.3f));
      img.at(x, y) = Mix(Mix(Rgb8(14, 30, 84), Rgb8(36, 92, 178), y / (img.h - 1.0f)),
                         Rgb8(90, 150, 230), glow * 0.45f);
    }
  }
  FillShape(img, [&](float x, float y) { return DistSnowflake(x, y, c, c, c - 2.0f, 2.0f, 1); },
            Rgb8(10, 24, 70, 170));
  FillShape(img, [&](float x, float y) { return DistSnowflake(x, y, c, c, c - 2.5f, 1.25f, 1); },
            Rgb8(255, 255, 255));
  return true;
}

bool DrawLongPlayIcon(SImage& img) {
  const float c = img.w * 0.5f, r = c - 1.0f;
  FillShapeWith(img, [&](float x, float y) { return DistDisc(x, y, c, c, r); },
                [&](float x, float y) {
                  const float d = std::hypot(x - c, y - c);
                  const float groove = 0.5f + 0.5f * std::sin(d * 2.2f);
                  const float sheen = std::pow(std::max(0.0f, std::cos(std::atan2(y - c, x - c) * 2 + 0.8f)), 6.0f);
                  return Mix(Mix(Rgb8(18, 18, 26), Rgb8(40, 40, 54), groove * 0.5f),
                             Rgb8(150, 160, 190), sheen * 0.35f);
                });
  FillShape(img, [&](float x, float y) { return std::fabs(DistDisc(x, y, c, c, r - 0.8f)) - 0.7f; },
            Rgb8(170, 180, 205));
  FillShape(img, [&](float x, float y) { return DistDisc(x, y, c, c, r * 0.55f); }, Rgb8(196, 28, 40));
  SMask letters;
  if (!LetterFit("LP", img.w, img.h, 7, 0.02f, letters)) return false;
  PaintMask(img, DilateMask(letters, 1.4f), 0, 0, Rgb8(10, 10, 20));
  PaintMask(img, letters, 0, 0, Rgb8(255, 246, 214));
  return true;
}

// Stretched over the menu panel (430 x 350 at 640 x 480), the fade is about 50 pixels wide, so
// the list, 20 pixels inside the panel, already stands on shadow.
bool DrawMenuShadow(SImage& img) {
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const float d = DistRoundRect(x + 0.5f, y + 0.5f, 0, 0, img.w, img.h, 40.0f);
      img.at(x, y) = SColor{1, 1, 1, Smooth(1.0f, 30.0f, -d)};
    }
  }
  return true;
}

// Outline of a holly leaf from base along angle: spiky sides, pointed tip, as polygon points.
static std::vector<float> HollyLeaf(float bx, float by, float angle, float length, float width) {
  const float ux = std::cos(angle), uy = std::sin(angle), vx = -uy, vy = ux;
  const int kSpikes = 4;
  std::vector<float> side;  // (t, offset) pairs of one side, base to tip
  for (int i = 0; i <= 2 * kSpikes; ++i) {
    const float t = 0.06f + 0.86f * i / (2.0f * kSpikes);
    const float profile = std::pow(std::sin(3.14159265f * std::min(t, 0.94f)), 0.6f) * width * 0.5f;
    const bool spike = i % 2 == 1;
    side.push_back(t + (spike ? 0.03f : 0.0f));
    side.push_back(profile * (spike ? 1.18f : 0.74f));
  }
  std::vector<float> pts = {bx, by};
  const auto put = [&](float t, float off) {
    pts.push_back(bx + ux * t * length + vx * off);
    pts.push_back(by + uy * t * length + vy * off);
  };
  for (size_t i = 0; i < side.size(); i += 2) put(side[i], side[i + 1]);
  put(1.06f, 0.0f);
  for (size_t i = side.size(); i >= 2; i -= 2) put(side[i - 2], -side[i - 1]);
  return pts;
}

// One glossy holly leaf: dark rim, lighter towards the midrib, a pale midrib line.
static void DrawHollyLeaf(SImage& img, float bx, float by, float angle, float length, float width) {
  const std::vector<float> leaf = HollyLeaf(bx, by, angle, length, width);
  const float ux = std::cos(angle), uy = std::sin(angle);
  const auto shape = [&](float x, float y) { return DistPolygon(x, y, leaf); };
  FillShapeWith(img, shape, [&](float x, float y) {
    const float edge = Smooth(0.0f, 5.0f, -shape(x, y));
    const float across = std::fabs((x - bx) * -uy + (y - by) * ux) / (width * 0.5f);
    const float light = (1.0f - across) * 0.6f + 0.4f * Smooth(0.3f, 0.0f, across);
    return Mix(Rgb8(10, 46, 22), Mix(Rgb8(28, 104, 44), Rgb8(86, 168, 80), light), edge);
  });
  const float tx = bx + ux * length * 0.92f, ty = by + uy * length * 0.92f;
  FillShape(img, [&](float x, float y) { return DistSegment(x, y, bx, by, tx, ty, 0.9f); },
            Rgb8(150, 200, 110, 200));
}

// A red berry with a dark rim and a white gleam.
static void DrawBerry(SImage& img, float cx, float cy, float r) {
  FillShapeWith(img, [&](float x, float y) { return DistDisc(x, y, cx, cy, r); },
                [&](float x, float y) {
                  const float d = std::hypot(x - cx + r * 0.35f, y - cy + r * 0.35f) / (r * 1.6f);
                  return Mix(Rgb8(250, 70, 60), Rgb8(110, 6, 16), std::min(1.0f, d));
                },
                Around(cx, cy, r + 2));
  FillShape(img, [&](float x, float y) { return DistDisc(x, y, cx - r * 0.38f, cy - r * 0.4f, r * 0.28f); },
            Rgb8(255, 255, 255, 220), Around(cx, cy, r));
}

// Soft snow on the leaves drawn so far: noise blots, only where the picture is already opaque.
static void DustWithSnow(SImage& img, uint32_t seed) {
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const float n = Fbm(x, y, 9.0f, 3, seed);
      if (img.at(x, y).a > 0.9f) BlendOver(img, x, y, Rgb8(248, 251, 255), 0.7f * Smooth(0.62f, 0.8f, n));
    }
  }
}

// A four-pointed glint of light.
static void DrawGlint(SImage& img, float cx, float cy, float r) {
  FillShapeWith(img, [&](float x, float y) {
    const float dx = std::fabs(x - cx), dy = std::fabs(y - cy);
    return std::min(dx * 3.0f + dy, dy * 3.0f + dx) - r;
  }, [&](float x, float y) {
    return SColor{1, 1, 1, 0.9f * (1.0f - std::min(1.0f, std::hypot(x - cx, y - cy) / (r + 1)))};
  }, Around(cx, cy, r + 2));
}

// The top-left corner ornament: a holly sprig with berries, growing out of a drift of snow in
// the very corner, a dusting of snow on the leaves and a few glints.
static const SImage& CornerArt() {
  static SImage art;
  if (art.w) return art;
  art = SImage(128, 128);
  DrawHollyLeaf(art, 20, 24, Rad(10), 100, 40);
  DrawHollyLeaf(art, 24, 20, Rad(80), 100, 40);
  DrawHollyLeaf(art, 24, 24, Rad(45), 86, 36);
  DustWithSnow(art, 5);
  DrawBerry(art, 46, 32, 8.5f);
  DrawBerry(art, 32, 46, 8.5f);
  DrawBerry(art, 49, 49, 9.0f);
  FillShapeWith(art, [](float x, float y) {
    const float a = std::atan2(y, x);
    return std::hypot(x, y) - (30.0f + 12.0f * Fbm(a * 70.0f, 0, 10.0f, 3, 17));
  }, [](float x, float y) {
    const float d = std::min(1.0f, std::hypot(x, y) / 42.0f);
    return Mix(Rgb8(255, 255, 255), Rgb8(196, 214, 246), d * d);
  });
  const float glints[][3] = {{70, 104, 3.5f}, {104, 70, 3.5f}, {92, 96, 2.5f}, {58, 14, 2.5f}, {14, 60, 2.5f}};
  for (const auto& g : glints) DrawGlint(art, g[0], g[1], g[2]);
  return art;
}

bool DrawCornerLU(SImage& img) { img = CornerArt(); return true; }
bool DrawCornerLD(SImage& img) { img = MirrorY(CornerArt()); return true; }
bool DrawCornerRD(SImage& img) { img = MirrorX(MirrorY(CornerArt())); return true; }
bool DrawCornerRU(SImage& img) { img = MirrorX(CornerArt()); return true; }

bool DrawFlake(SImage& img) {
  const float c = img.w * 0.5f;
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) {
      const float d = std::hypot(x + 0.5f - c, y + 0.5f - c) / c;
      img.at(x, y) = SColor{0.92f, 0.96f, 1.0f, 0.55f * std::exp(-d * d * 5.0f) * Smooth(1.0f, 0.85f, d)};
    }
  }
  FillShape(img, [&](float x, float y) { return DistSnowflake(x, y, c, c, c - 3.0f, 1.0f); },
            SColor{1, 1, 1, 0.95f});
  return true;
}

// A ribbon colour: gold with a highlight stripe across its width (t 0..1).
static SColor RibbonGold(float t) {
  return Mix(Rgb8(196, 140, 30), Rgb8(255, 226, 120), 1.0f - std::fabs(t - 0.4f) * 2.0f);
}

bool DrawPresent(SImage& img) {
  // Soft shadow under the box.
  for (int y = 200; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const float d = std::hypot((x - 128.0f) / 112.0f, (y - 234.0f) / 14.0f);
      BlendOver(img, x, y, Rgb8(0, 0, 20), 0.45f * Smooth(1.0f, 0.3f, d));
    }
  const auto paper = [](float x, float y, float shade) {
    SColor c = Mix(Rgb8(214, 36, 44), Rgb8(120, 12, 24), shade);
    const float gx = std::fmod(x + (static_cast<int>(y / 22) % 2) * 11.0f, 22.0f) - 11.0f;
    const float gy = std::fmod(y, 22.0f) - 11.0f;
    const float dot = Coverage(DistSnowflake(gx, gy, 0, 0, 6.0f, 0.9f));
    return Mix(c, Rgb8(255, 236, 200), dot * 0.85f);
  };
  const auto body = [](float x, float y) { return DistRoundRect(x, y, 50, 124, 206, 234, 4); };
  FillShapeWith(img, body, [&](float x, float y) { return paper(x, y, 0.15f + 0.45f * (x - 50) / 156); });
  const auto lid = [](float x, float y) { return DistRoundRect(x, y, 38, 98, 218, 130, 5); };
  FillShape(img, [](float x, float y) { return DistRoundRect(x, y, 50, 128, 206, 138, 2); }, Rgb8(40, 0, 10, 110));
  FillShapeWith(img, lid, [&](float x, float y) { return paper(x, y, 0.05f + 0.35f * (x - 38) / 180 + 0.2f * (y - 98) / 32); });
  // Ribbons: one down the middle of lid and box, one round the box.
  FillShapeWith(img, [&](float x, float y) { return std::max(DistRoundRect(x, y, 114, 98, 142, 234, 1), std::min(lid(x, y), body(x, y))); },
                [](float x, float) { return RibbonGold((x - 114) / 28); });
  FillShapeWith(img, [&](float x, float y) { return std::max(DistRoundRect(x, y, 50, 168, 206, 192, 1), body(x, y)); },
                [](float, float y) { return RibbonGold((y - 168) / 24); });
  // The bow: two tails, two loops with dark insides, a knot.
  for (int side = -1; side <= 1; side += 2) {
    const std::vector<float> tail = {128, 96, 128 + side * 14.0f, 98, 128 + side * 46.0f, 138,
                                     128 + side * 36.0f, 132, 128 + side * 30.0f, 142};
    FillShapeWith(img, [&](float x, float y) { return DistPolygon(x, y, tail); },
                  [](float, float y) { return RibbonGold((y - 96) / 46); });
    const float lx = 128 + side * 34.0f, ly = 78, angle = Rad(side * -24.0f);
    FillShapeWith(img, [&](float x, float y) { return DistTurnedEllipse(x, y, lx, ly, 36, 20, angle); },
                  [&](float x, float y) { return RibbonGold(std::hypot(x - lx, y - ly + 8) / 40); });
    FillShape(img, [&](float x, float y) { return DistTurnedEllipse(x, y, lx + side * 2.0f, ly + 2, 20, 8, angle); },
              Rgb8(130, 80, 10, 230));
  }
  FillShapeWith(img, [](float x, float y) { return DistRoundRect(x, y, 114, 82, 142, 108, 8); },
                [](float x, float y) { return RibbonGold(std::hypot(x - 124, y - 90) / 20); });
  return true;
}
