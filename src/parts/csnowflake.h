// csnowflake: the screen snow of the 2D parts (a field of 100 flakes drifting over the picture,
// respawned at the left or top edge when they leave it) and the sprite quads that write
// screen-aligned, optionally rotated quads into the shared vertex batch.
// Needs: render (vertex batch, CTexture), scene (c_vector), parts/partstate (screen size),
// OpenGL 1.1 with a current context for drawing.
#pragma once

#include "scene/scn_math.h"

class CTexture;

#define SCREEN_SNOW_FLAKES 100

// One screen flake, in screen pixels.
struct CSnowFlake {
    float x, y;                   // centre
    float dx, dy;                 // movement per frame
    float halfWidth, halfHeight;  // half the drawn size (both the same)
};

// The screen snow of the whole run.
extern CSnowFlake screenSnow[SCREEN_SNOW_FLAKES];

// Places every flake at random on the screen (screenWidth x screenHeight truncated) with a
// random drift (dx 0..1, dy 1.5..3) and half size 2..6. Uses the standard random generator.
void ResetScreenSnow();

// Moves every flake by its drift. A flake more than 10 pixels outside the screen comes back
// with a new random drift (its size kept): the first, third, ... of this update at the top edge
// (y = -10, x in -10..width), the second, fourth, ... at the left edge (x in -20..0, y in
// 0..height).
void UpdateScreenSnow();

// Draws the flakes additively with `flake` through the vertex batch (flushed before and after);
// leaves depth test on, blending on with source alpha and one, flat shading.
void DrawScreenSnow(const CTexture* flake);

// Writes one quad centred at `p` (depth p.z) with half sizes `a` and `b` into the vertex batch
// (layout 1), texture (0, 0) at the top left to (1, 1) at the bottom right, colour
// (i x r / 256, i x g / 256, i x bl / 256, alpha).
void SpriteQuad(const c_vector& p, float a, float b, int r, int g, int bl, int i, int alpha);

// SpriteQuad with the corners turned by `angle` degrees (looked up in 1024-step sine and cosine
// tables; any angle, negative ones included, is taken modulo a turn).
void RotatedSpriteQuad(const c_vector& p, float a, float b, int r, int g, int bl, int i, int alpha,
                       float angle);
