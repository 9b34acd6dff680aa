// ctexture: texture objects, the default texture and power-of-two sizes; see ctexture.h. Needs
// the surfaces and image loaders, the texture pixel operations, the log and OpenGL with
// GL_EXT_bgra.
#include "render/ctexture.h"

#include <GL/gl.h>

#include <cstring>

#include "base/diagalloc.h"
#include "base/log.h"
#include "render/glbgra.h"
#include "render/texturepixels.h"
#include "surface/sdlvideo_surface.h"

// Turns archive images into OpenGL textures in two separate steps: LoadFromFile prepares a surface
// in system memory, and UploadToGL copies that surface into a new texture name. Loading works on a
// temporary surface that is converted, resized and given its alpha in that order, and the object
// takes it over only when each step has succeeded. A reload therefore shows on screen only after
// another UploadToGL. The surface stays held after an upload, so the size queries keep working and
// the upload can be repeated.
#define MODULE "ctexture"
#define DEFAULT_TEXTURE_SIDE 128
#define MIN_TEXTURE_SIDE 8
#define MAX_TEXTURE_SIDE 256
#define IMAGE_NAME_BYTES 1024

// Logs a failure text when `verbose` is set (the texts are the program's own).
#define VERBOSE_WARNING(verbose, ...) \
    do {                              \
        if (verbose) LogWarning(__VA_ARGS__); \
    } while (0)
#define VERBOSE_MESSAGE(verbose, ...) \
    do {                              \
        if (verbose) LogMessage(__VA_ARGS__); \
    } while (0)

// Upload of one surface format: GL internal format and source format.
static const struct { int format; GLint internalFormat; GLenum sourceFormat; } uploadFormats[] = {
    {DVK_FORMAT_ARGB8888, 4, GL_BGRA_EXT},
    {DVK_FORMAT_RGB888, 3, GL_BGR_EXT},
};

// The clamp comes after the rounding, so a clamped result can be smaller than the input: 300
// rounds up to 512 and is then cut to 256, while 5 rounds to 8.
int NextPowerOfTwo(int size, bool clamp)
{
    int result;
    if (size <= 0) result = 1;
    else if ((size & (size - 1)) == 0) result = size;
    else {
        // Counts how often the size halves before reaching 1, which is the position of its top
        // bit; one bit higher is the next power. For 100 the steps are 50, 25, 12, 6, 3, 1, so 6
        // halvings give 1 << 7 = 128.
        int halvings = 0;
        for (int s = size; s > 1; s >>= 1) ++halvings;
        result = 1 << (halvings + 1);
    }
    if (clamp && result < MIN_TEXTURE_SIDE) result = MIN_TEXTURE_SIDE;
    if (clamp && result > MAX_TEXTURE_SIDE) result = MAX_TEXTURE_SIDE;
    return result;
}

void CreateDefaultTexture()
{
    const int side = DEFAULT_TEXTURE_SIDE;
    uint8_t* buffer = (uint8_t*)DiagMalloc(side * side * 4, MODULE, __LINE__, "default checked texture");
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            uint8_t* p = buffer + (i * side + j) * 4;
            // Bit 3 of a coordinate flips every 8 texels, and the exclusive or makes neighbouring
            // squares differ: row 0, column 8 gives 255, while row 8, column 8 gives 8.
            uint8_t v = ((i ^ j) & 8) ? 255 : 8;
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    // Name 0 is OpenGL's default texture object, so it needs no glGenTextures, and drawing code
    // that binds 0 for a missing texture gets this image.
    glBindTexture(GL_TEXTURE_2D, 0);
    // The initial minification filter expects mip-maps. Only level 0 is supplied here, so without
    // this line the texture would be incomplete and would not be applied.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer);
    // glTexImage2D has copied the pixels by the time it returns, so the buffer can go.
    DiagFree(buffer, MODULE, __LINE__);
}

// ---- CTexture ----

CTexture::CTexture() : m_surface(nullptr), m_texture(CTEXTURE_NONE) {}

// Needs the GL context still current if a texture name is held, because DeleteTexture then calls
// into the driver.
CTexture::~CTexture()
{
    DeleteTexture();
    FreeSurface();
}

int CTexture::GetWidth() const { return m_surface ? m_surface->GetWidth() : 0; }
int CTexture::GetHeight() const { return m_surface ? m_surface->GetHeight() : 0; }

bool CTexture::IsTexture() const
{
    // The sentinel is tested first, so an object that was never uploaded makes no GL call here or
    // in its destructor.
    return m_texture != CTEXTURE_NONE && glIsTexture(m_texture) == GL_TRUE;
}

int CTexture::FreeSurface()
{
    if (!m_surface) return 0;
    DiagDeleteSurface(m_surface);
    m_surface = nullptr;
    return 1;
}

int CTexture::DeleteTexture()
{
    int deleted = IsTexture() ? 1 : 0;
    if (deleted) glDeleteTextures(1, &m_texture);
    // Reset even when nothing was deleted, so a name the driver no longer knows is forgotten too.
    m_texture = CTEXTURE_NONE;
    return deleted;
}

// Loads the archive image `path` into a new surface (the loader lower-cases a copy of the name).
static _dvkSurface* LoadImageSurface(const char* path, const char* label)
{
    char name[IMAGE_NAME_BYTES];
    // Equality is refused as well because the terminator needs a byte: the longest accepted path
    // has 1023 characters.
    if (strlen(path) >= sizeof(name)) return nullptr;
    strcpy(name, path);
    _dvkSurface* surface = DiagNewSurface(MODULE, __LINE__, label);
    if (surface->LoadImage(name, MEM_SYSTEM)) return surface;
    DiagDeleteSurface(surface);
    return nullptr;
}

// Gives `image` the alpha of the mask file; false on any failure (reported when verbose).
static bool ApplyMask(_dvkSurface* image, const char* path, const char* maskPath, uint8_t bias,
                      int verbose)
{
    // The mask surface belongs to this function; past the null check, success and failure alike
    // run down to the single release at the end.
    _dvkSurface* mask = LoadImageSurface(maskPath, "mask_surf");
    if (!mask) {
        VERBOSE_WARNING(verbose, "\n Coudn't load mask file '%s'...", maskPath);
        return false;
    }
    bool done = false;
    int w = image->GetWidth(), h = image->GetHeight();
    if (mask->GetBitsPerPixel() != 8) {
        VERBOSE_WARNING(verbose, "\n Mask file '%s' can be only 8bpp max!", maskPath);
    } else {
        done = true;
        // The image already has its final size here, so a mask drawn to match the original file
        // may still need resizing: a 100x60 image has become 128x64, and its 100x60 mask must
        // follow.
        if (mask->GetWidth() != w || mask->GetHeight() != h) {
            VERBOSE_MESSAGE(verbose, "\n Resizing mask surface '%s' for texture '%s' from %dx%d to %dx%d...",
                            maskPath, path, mask->GetWidth(), mask->GetHeight(), w, h);
            done = mask->Resize(w, h);
            if (!done) VERBOSE_WARNING(verbose, "\n Couldn't resize surface '%s'...", maskPath);
        }
        if (done && !SetAlphaFromMask(image, mask, bias)) {
            VERBOSE_WARNING(verbose, "\n Coudn't set alpha field for surface '%s'!", path);
            done = false;
        }
    }
    if (done)
        VERBOSE_MESSAGE(verbose, "\n Loading mask file '%s', size %dx%d...ok!", maskPath,
                        mask->GetWidth(), mask->GetHeight());
    DiagDeleteSurface(mask);
    return done;
}

// Converts to ARGB8888 and resizes to the clamped powers of two; false when either fails.
static bool PrepareImage(_dvkSurface* image, const char* path, int verbose, bool* wasArgb)
{
    *wasArgb = image->GetFormat() == _dvkFormat(DVK_FORMAT_ARGB8888);
    // The original format is recorded before this conversion because afterwards the surface no
    // longer shows whether the file brought its own alpha, which LoadFromFile needs to know.
    if (!*wasArgb && !image->ConvertFormat(DVK_FORMAT_ARGB8888)) {
        VERBOSE_WARNING(verbose, "\n Couldn't convert texture '%s' to ARGB8888 format!", path);
        return false;
    }
    int w = image->GetWidth(), h = image->GetHeight();
    // Each side is treated on its own, so proportions can change: 300x100 becomes 256x128.
    int newW = NextPowerOfTwo(w, true), newH = NextPowerOfTwo(h, true);
    if (newW == w && newH == h) return true;
    if (!image->Resize(newW, newH)) {
        VERBOSE_WARNING(verbose, "\n **Couldn't resize texture '%s'! Out of memory!", path);
        return false;
    }
    VERBOSE_MESSAGE(verbose, "\n Autoresizing texture '%s' from %dx%d to %dx%d...ok!", path, w, h,
                    newW, newH);
    return true;
}

int CTexture::LoadFromFile(const char* path, const char* maskPath, uint8_t bias, int verbose)
{
    if (!path) {
        VERBOSE_WARNING(verbose, "\n No valid texture filename!");
        return 0;
    }
    _dvkSurface* image = LoadImageSurface(path, "image__00");
    if (!image) {
        VERBOSE_WARNING(verbose, "\nCouldn't load texture file: '%s'!", path);
        return 0;
    }
    bool wasArgb = false;
    bool done = PrepareImage(image, path, verbose, &wasArgb);
    // Must follow PrepareImage, which fixes the size the mask is fitted to and the ARGB8888 format
    // that holds the alpha. A mask takes precedence over alpha from the file; without one, only
    // images converted from another format are filled with 255.
    if (done && maskPath) done = ApplyMask(image, path, maskPath, bias, verbose);
    if (done && !maskPath && !wasArgb && !SetAlphaConstant(image, 255)) {
        // Reported whatever the verbose flag says.
        LogWarning("\n Coudn't set alpha field for surface '%s'!", path);
        done = false;
    }
    if (!done) {
        DiagDeleteSurface(image);
        return 0;
    }
    VERBOSE_MESSAGE(verbose, "\n Loading texture file '%s', size: %dx%d...ok!", path,
                    image->GetWidth(), image->GetHeight());
    // The old surface is released only now, so each earlier failure return leaves the object as it
    // was.
    FreeSurface();
    m_surface = image;
    return 1;
}

int CTexture::UploadToGL()
{
    if (!m_surface) return 0;
    // The old texture goes before the new one is complete, so a failed lock below leaves the
    // object without a texture but still with its surface.
    if (IsTexture()) glDeleteTextures(1, &m_texture);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    void* pixels = m_surface->Lock();
    if (!pixels) {
        LogWarning("\n*Fatal error locking surface!");
        glDeleteTextures(1, &name);
        m_texture = CTEXTURE_NONE;
        return 0;
    }
    _dvkFormat format = m_surface->GetFormat();
    for (const auto& upload : uploadFormats)
        if (format == _dvkFormat(upload.format))
            glTexImage2D(GL_TEXTURE_2D, 0, upload.internalFormat, m_surface->GetWidth(),
                         m_surface->GetHeight(), 0, upload.sourceFormat, GL_UNSIGNED_BYTE, pixels);
    m_surface->Unlock();
    // These settings belong to the bound texture object, so they must be made while the new name
    // is bound. The linear minification filter also lets the single level work without mip-maps.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_texture = name;
    return 1;
}
