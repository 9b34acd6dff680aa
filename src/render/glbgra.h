// glbgra: the source formats of the GL_EXT_bgra extension that every texture upload uses, for GL
// headers that do not declare them. Include after <GL/gl.h>.
#pragma once

#ifndef GL_BGR_EXT
#define GL_BGR_EXT 0x80E0
#endif
#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif
