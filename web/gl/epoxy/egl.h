#pragma once
// The browser build's stand-in for libepoxy's EGL header: emscripten's own EGL.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif
#ifdef __cplusplus
extern "C" {
#endif
// The browser has no display-less EGL: this gives EGL_NO_DISPLAY (gl_compat.cpp).
EGLDisplay eglGetPlatformDisplayEXT(EGLenum platform, EGLNativeDisplayType nativeDisplay,
                                    const EGLint* attribs);
#ifdef __cplusplus
}
#endif
