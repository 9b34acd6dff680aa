// overlay: the fixed OpenGL state the program starts from, the pixel-space projection every part
// draws under (pixel (0, 0) at the top left, y growing down), and the two rectangle primitives of
// the 2D overlay. Needs OpenGL 1.1, a current context on the calling (main) thread and, for
// textured rectangles, CTexture.
#pragma once

#include <cstdint>

class CTexture;

// A 2D vector in pixels.
struct Vec2f {
    float x, y;
};

// A colour: red, green, blue, alpha bytes.
struct Color4ub {
    uint8_t r, g, b, a;
};

// Depth test on, depth range 0..1, line smoothing on; lighting, fog, alpha test, dithering, logic
// operation and stencil test off; neutral pixel transfer; clear colour (0, 0, 0, 0); clears the
// colour, stencil, accumulation and depth buffers; 2D texturing on; then SetOrthoProjection.
void SetGLDefaults(int width, int height);
// Projection glOrtho(0, w, h, 0, 0, -65535), identity model-view, viewport (0, 0, w, h), depth
// range 0..1.
void SetOrthoProjection(int width, int height);
// Blended, textured rectangle with its top-left corner at `position`; the texture's first row
// is drawn at the top. `color` modulates the texture (opaque white when null); a null texture
// draws with texture name 0. Leaves depth test on, blending off and 2D texturing on.
void DrawTexturedQuad(const Vec2f& position, const Vec2f& size, const CTexture* texture,
                      const Color4ub* color);
// Blended, untextured rectangle. Leaves depth test on, blending off and 2D texturing off.
void DrawQuad(const Vec2f& position, const Vec2f& size, const Color4ub& color);
