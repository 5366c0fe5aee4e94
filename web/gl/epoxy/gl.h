#pragma once
// The browser build's stand-in for libepoxy's GL header. WebGL 2 is OpenGL ES
// 3.0; the ES 3.1/3.2 declarations come along so that code choosing a path at run
// time still compiles. The calls WebGL 2 lacks are defined in gl_compat.cpp: on
// top of WebGL 2 where it can do the same, otherwise as a GL_INVALID_OPERATION.
#include <GLES3/gl32.h>
// After the core header, whose types it uses.
#include <GLES2/gl2ext.h>

#ifdef __cplusplus
extern "C" {
#endif
// libepoxy's queries: the version as major * 10 + minor (30 for WebGL 2).
int epoxy_gl_version(void);
bool epoxy_has_gl_extension(const char* extension);
bool epoxy_is_desktop_gl(void);
#ifdef __cplusplus
}
#endif

typedef double GLdouble;
// libepoxy's calling-convention name.
#ifndef GLAPIENTRY
#define GLAPIENTRY GL_APIENTRY
#endif
// 16-bit normalised formats: core in desktop GL, EXT_texture_norm16 in WebGL 2.
#ifndef GL_R16
#define GL_R16 GL_R16_EXT
#endif
#ifndef GL_RG16
#define GL_RG16 GL_RG16_EXT
#endif
#ifndef GL_RGBA16
#define GL_RGBA16 GL_RGBA16_EXT
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Desktop GL 4.3 only (ES has the binding in the shader).
void glShaderStorageBlockBinding(GLuint program, GLuint index, GLuint binding);
// Desktop GL's double-precision depth clear.
void glClearDepth(GLdouble depth);
// WebGL 2's getBufferSubData (emscripten has it, its GLES 3 header does not).
void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);
#ifdef __cplusplus
}
#endif
