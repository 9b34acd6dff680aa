// ctexture: texture objects. CTexture keeps one image surface in memory and one OpenGL texture
// name (clamped, linear, no mip-maps), loaded from the program archive with an optional 8-bit
// alpha mask and forced to power-of-two sides. Also the default checker texture on texture name 0
// and the power-of-two rounding. Needs the surfaces and image loaders, OpenGL 1.1 with
// GL_EXT_bgra, and a current context (main thread) for everything that touches GL.
#pragma once

#include <cstdint>

class _dvkSurface;

// Texture name of a CTexture that has none.
#define CTEXTURE_NONE 0xFFFFFFFFu

class CTexture {
public:
    // No surface, texture name CTEXTURE_NONE.
    CTexture();
    // DeleteTexture, then FreeSurface.
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Loads the archive image `path` (looked up in small letters), converts it to ARGB8888 and
    // resizes each side to its power of two within 8..256. With `maskPath`, the 8-bit image there
    // (resized to the texture's size) gives the alpha: the mask byte, or min(mask + bias, 255)
    // for a non-zero bias. Without a mask, an image that was not ARGB8888 already becomes opaque.
    // With `verbose`, progress and failures are written to the log. Returns 1, or 0 with the
    // previous surface and texture kept.
    int LoadFromFile(const char* path, const char* maskPath, uint8_t bias, int verbose);
    // Replaces the texture name by a new one holding the surface (ARGB8888 as RGBA, RGB888 as
    // RGB; other formats upload no image), clamped, linear. 0 without a surface.
    int UploadToGL();
    // Surface size in pixels, 0 without a surface.
    int GetWidth() const;
    int GetHeight() const;
    // The texture name, CTEXTURE_NONE when there is none.
    uint32_t GetTextureId() const { return m_texture; }
    // True when the driver reports the name as a texture.
    bool IsTexture() const;
    // The surface (null when nothing is loaded); it stays owned by the texture.
    _dvkSurface* GetSurface() const { return m_surface; }
    // 1 when a surface was released, 0 when there was none.
    int FreeSurface();
    // 1 when a live texture name was deleted, 0 otherwise; the name is CTEXTURE_NONE afterwards.
    int DeleteTexture();

private:
    _dvkSurface* m_surface;
    uint32_t m_texture;
};

// Texture name 0 becomes a 128 x 128 checkerboard of 8 x 8 squares (grey 255 and 8, opaque),
// linear, repeating.
void CreateDefaultTexture();

// `size` rounded up to a power of two (0 or less gives 1); with `clamp`, limited to 8..256.
int NextPowerOfTwo(int size, bool clamp);
