#pragma once
// Private to engine/gpu: the GL loader and small helpers.
// Public headers never include GL.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gpu/graphics_device.h"
#include "engine/gpu/texture.h"

namespace engine::gl {

// True when an object made in `generation` may still be used or deleted: the
// device is attached and it is the same context.
inline bool Live(uint64_t generation) {
    return generation != 0 && GraphicsDevice::available() &&
           generation == GraphicsDevice::generation();
}

struct FormatInfo {
    GLenum internal;  // sized internal format
    GLenum format;    // pixel transfer format
    GLenum type;      // pixel transfer type
    bool imageOk;     // usable as a random-write image
};
FormatInfo Format(TextureFormat f, bool srgb = false);
// The format a texture is stored in on this context's level (OpenGL ES holds
// R16 and RGBA16 as 16-bit floats); the transfer format and type are what
// uploads must give.
FormatInfo StorageFormat(TextureFormat f, bool srgb = false);

// Whether the context is OpenGL ES (shaders get the ES preamble).
bool IsEs();

// Binds a texture for editing on a unit no draw or kernel uses, so making or
// changing a texture never disturbs the units a material or kernel has set up.
// That unit stays active: code binding textures for drawing always picks its
// unit first.
void BindForEdit(GLuint texture);

// Compiles one stage; 0 with `log` set on failure.
GLuint CompileStage(GLenum stage, const std::string& source, std::string& log);
// Links the attached stages; false with `log` set on failure.
bool LinkProgram(GLuint program, std::string& log);
// Active uniforms of a program outside blocks: name (array suffix dropped),
// type, location.
struct UniformInfo {
    std::string name;
    GLenum type;
    GLint location;
    GLint size;
};
std::vector<UniformInfo> ActiveUniforms(GLuint program);
bool IsSamplerType(GLenum type);
bool IsImageType(GLenum type);

// Binds an internal vertex array with no attributes, for full-screen draws.
void BindEmptyVertexArray();

}  // namespace engine::gl
