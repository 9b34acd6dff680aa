// hrglscn: the scene renderer's material textures. Needs the scene records, the surfaces, the
// texture pixel operations, the engine options, OpenGL 1.1 with GL_EXT_bgra and GLU, and a
// current context on the calling (main) thread.
#pragma once

#include <cstdint>

class _dvkSurface;
struct c_material;

// Uploads `surface` as the texture of `material`: sides below 8 are enlarged to 8, otherwise
// sides above 256 are cut to 256 (resizing the caller's surface); the ambient tint is applied;
// the new texture name goes into material->texture.runtime.texture_name. Storage is RGB (the
// surface converted to RGB888) for opaque materials and RGBA otherwise, by the material's blend
// kind and animated flag; mip-maps and filters follow CFG_OGL_GENERATEMIPMAPS, CFG_OGL_MAGFILTER
// and CFG_OGL_MINFILTER; wrapping repeats. The surface stays with the caller. Returns the texture
// name, or 0 on failure (reported to the log).
uint32_t UploadMaterialTexture(_dvkSurface* surface, c_material* material);
