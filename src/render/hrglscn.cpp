// hrglscn: material texture upload; see hrglscn.h. Needs the scene records, the surfaces, the
// texture pixel operations, the log, the engine options, OpenGL with GL_EXT_bgra and GLU.
#include "render/hrglscn.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "base/log.h"
#include "base/options.h"
#include "render/glbgra.h"
#include "render/texturepixels.h"
#include "scene/scn_core.h"
#include "surface/sdlvideo_surface.h"

#define MIN_SIDE 8
#define MAX_SIDE 256
#define SHADING_LIGHT_MATERIAL 0x110
#define BLEND_NONE 0
#define BLEND_CONSTANT 2

// GL_TEXTURE_MIN_FILTER with mip-maps by CFG_OGL_MINFILTER; any other value is the first.
static const struct { int option; GLenum filter; } mipmapMinFilters[] = {
    {1000, GL_NEAREST_MIPMAP_NEAREST},
    {1001, GL_LINEAR_MIPMAP_NEAREST},
    {1002, GL_NEAREST_MIPMAP_LINEAR},
    {1003, GL_LINEAR_MIPMAP_LINEAR},
};

static GLenum MinificationFilter()
{
    if (!CFG_OGL_GENERATEMIPMAPS) return CFG_OGL_MINFILTER == 1 ? GL_LINEAR : GL_NEAREST;
    for (const auto& entry : mipmapMinFilters)
        if (entry.option == CFG_OGL_MINFILTER) return entry.filter;
    return mipmapMinFilters[0].filter;
}

static const char* NameOf(const c_material* material)
{
    return material->name ? material->name : "";
}

// Brings the sides into 8..256: too small sides first (then only those change), else too big.
static bool LimitSize(_dvkSurface* surface, const c_material* material)
{
    int w = surface->GetWidth(), h = surface->GetHeight();
    int newW = w, newH = h;
    if (w < MIN_SIDE || h < MIN_SIDE) {
        LogWarning("\n*Found too small (%dx%d) texture in material '%s'...", w, h, NameOf(material));
        newW = w < MIN_SIDE ? MIN_SIDE : w;
        newH = h < MIN_SIDE ? MIN_SIDE : h;
    } else if (w > MAX_SIDE || h > MAX_SIDE) {
        LogWarning("\n*Found too big (%dx%d) texture in material '%s'...", w, h, NameOf(material));
        LogWarning("\n*Autoresizing it down to 256x256...");
        newW = w > MAX_SIDE ? MAX_SIDE : w;
        newH = h > MAX_SIDE ? MAX_SIDE : h;
    }
    if (!surface->Resize(newW, newH)) {
        LogWarning("\nError during resizing surface!");
        return false;
    }
    return true;
}

// True when the material is stored with alpha; opaque materials that animate get alpha 255.
static bool NeedsAlpha(_dvkSurface* surface, const c_material* material)
{
    if (material->shading == SHADING_LIGHT_MATERIAL) return true;
    bool animated = (material->flags2 & SCN_MAT2_ANIMATED) != 0;
    bool opaqueKind = material->blend == BLEND_NONE || material->blend == BLEND_CONSTANT;
    if (!opaqueKind) return true;
    bool keepAlpha = animated && (material->blend == BLEND_NONE || CFG_MAT_USETAMDATA);
    if (keepAlpha) SetAlphaConstant(surface, 255);
    return keepAlpha;
}

uint32_t UploadMaterialTexture(_dvkSurface* surface, c_material* material)
{
    if (!surface || !surface->GetSDLSurface() || !material) return 0;
    if (!LimitSize(surface, material)) return 0;
    TintByAmbient(surface);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    material->texture.runtime.texture_name = name;

    bool alpha = NeedsAlpha(surface, material);
    // The upload reads width x height pixels of the storage's size, so the surface must match it.
    if (!surface->ConvertFormat(alpha ? DVK_FORMAT_ARGB8888 : DVK_FORMAT_RGB888)) {
        LogWarning(alpha ? "\n Error converting texture to ARGB8888 format!"
                         : "\n Error converting texture to RGB888 format!");
        return 0;
    }
    GLint internalFormat = alpha ? 4 : 3;
    GLenum sourceFormat = alpha ? GL_BGRA_EXT : GL_BGR_EXT;
    void* pixels = surface->Lock();
    if (!pixels) {
        LogWarning("\n*Fatal error locking surface!");
        return 0;
    }
    int w = surface->GetWidth(), h = surface->GetHeight();
    if (CFG_OGL_GENERATEMIPMAPS)
        gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, w, h, sourceFormat, GL_UNSIGNED_BYTE, pixels);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, sourceFormat, GL_UNSIGNED_BYTE, pixels);
    surface->Unlock();
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, CFG_OGL_MAGFILTER == 1 ? GL_LINEAR : GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, (GLfloat)MinificationFilter());
    return name;
}
