// overlay: OpenGL defaults, the pixel projection and the overlay rectangles; see overlay.h.
// Needs OpenGL 1.1 and CTexture.
#include "render/overlay.h"

#include <GL/gl.h>

#include "render/ctexture.h"

// Sets up a projection in which one unit is one pixel and draws blended rectangles over the
// picture with it. SetGLDefaults establishes the general state and ends in SetOrthoProjection,
// which can also be called alone to return to pixel coordinates. Both rectangle functions set the
// state they need, share DrawStrip for the geometry, and finish with depth test on and blending
// off, whatever was set before.
#define ORTHO_NEAR 0.0
#define ORTHO_FAR -65535.0

// Capabilities SetGLDefaults switches off.
static const GLenum disabledCapabilities[] = {
    GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_DITHER, GL_COLOR_LOGIC_OP, GL_STENCIL_TEST,
};

// Neutral pixel transfer: colour and stencil mapping off, scales 1, biases 0.
static const struct { GLenum name; GLfloat value; } pixelTransfer[] = {
    {GL_MAP_COLOR, 0.0f},  {GL_MAP_STENCIL, 0.0f}, {GL_RED_SCALE, 1.0f},  {GL_GREEN_SCALE, 1.0f},
    {GL_BLUE_SCALE, 1.0f}, {GL_ALPHA_SCALE, 1.0f}, {GL_DEPTH_SCALE, 1.0f}, {GL_RED_BIAS, 0.0f},
    {GL_GREEN_BIAS, 0.0f}, {GL_BLUE_BIAS, 0.0f},   {GL_ALPHA_BIAS, 0.0f},  {GL_DEPTH_BIAS, 0.0f},
};

// The strip of both rectangles: texture coordinate and corner (0 left/top, 1 right/bottom).
static const struct { GLfloat u, v; } quadCorners[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};

// The pixel transfer values also act on texture uploads, so the neutral settings keep later
// glTexImage2D calls from altering colours.
void SetGLDefaults(int width, int height)
{
    glEnable(GL_DEPTH_TEST);
    glDepthRange(0.0, 1.0);
    glEnable(GL_LINE_SMOOTH);
    for (GLenum capability : disabledCapabilities) glDisable(capability);
    for (const auto& entry : pixelTransfer) glPixelTransferf(entry.name, entry.value);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_ACCUM_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    SetOrthoProjection(width, height);
}

void SetOrthoProjection(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing height as the bottom puts y = 0 at the top edge. With near 0 and far -65535, z = 0
    // lies on the near plane and larger positive z is farther away, up to 65535.
    glOrtho(0.0, width, height, 0.0, ORTHO_NEAR, ORTHO_FAR);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    glDepthRange(0.0, 1.0);
}

// The corner values serve both as texture coordinates and as fractions of the size. Position (10,
// 20) with size (100, 50) gives (110, 20), (10, 20), (110, 70), (10, 70), an order that forms two
// triangles sharing a diagonal.
static void DrawStrip(const Vec2f& p, const Vec2f& s)
{
    glBegin(GL_TRIANGLE_STRIP);
    for (const auto& corner : quadCorners) {
        glTexCoord2f(corner.u, corner.v);
        glVertex2f(p.x + corner.u * s.x, p.y + corner.v * s.y);
    }
    glEnd();
}

static void BeginBlended()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

static void EndBlended()
{
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

void DrawTexturedQuad(const Vec2f& position, const Vec2f& size, const CTexture* texture,
                      const Color4ub* color)
{
    static const Color4ub white = {255, 255, 255, 255};
    // The texture is multiplied by this colour, so white leaves it unchanged and a lower alpha
    // fades the whole picture.
    const Color4ub& c = color ? *color : white;
    glDisable(GL_DEPTH_TEST);
    glColor4ub(c.r, c.g, c.b, c.a);
    BeginBlended();
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->GetTextureId() : 0);
    DrawStrip(position, size);
    EndBlended();
}

void DrawQuad(const Vec2f& position, const Vec2f& size, const Color4ub& color)
{
    // Texturing stays off after the call, so later textured drawing must enable it again, as
    // DrawTexturedQuad does.
    glDisable(GL_TEXTURE_2D);
    BeginBlended();
    glColor4ub(color.r, color.g, color.b, color.a);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    DrawStrip(position, size);
    EndBlended();
}
