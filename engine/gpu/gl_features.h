#pragma once
// Which OpenGL the renderer draws with, and what that level lets it use. Every
// choice that depends on the GL version is made here, from one level, so the
// rest of the engine asks a feature ("compute shaders?") instead of comparing
// versions, and the OpenGL ES differences (precision qualifiers, no norm16
// textures, no read mapping in browsers ...) stay behind that choice.
//
// Two render paths:
//   - OpenGL 4.3 core / OpenGL ES 3.1: compute shaders (the fog's GPU back
//     end), vertex attribute binding, image copies.
//   - OpenGL 3.3 core / OpenGL ES 3.0 (WebGL 2 is ES 3.0): no compute, so the
//     fog runs on its CPU back end; everything else draws the same.
// Below OpenGL 3.3 (or ES 3.0) the game does not run (exit code 2).
//
// The level is the driver's version unless a lower one is asked for: the
// `--gl` option, else the environment variable ZR_GL ("3.3", "4.3", "es3.0",
// "es3.1"; "auto" or empty: the driver's). Asking for 3.3 on a 4.5 driver
// draws exactly as a 3.3 driver would be drawn with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gpu/gpu_context.h"

namespace engine {

// Reads "3.3", "4.3", "4.5", "es3.0", "es3.1" (case-insensitive; "gles3.0"
// too). "auto" and "" give an empty level (the driver's version). False for
// anything else, or for a level below the oldest the renderer runs on
// (kRequiredGlVersion, kRequiredGlesVersion).
bool ParseGlLevel(std::string_view text, std::optional<GlVersion>& out);
// The level asked for: `option` (from --gl) when not empty, else $ZR_GL.
// False with `error` set when the text is not a level.
bool RequestedGlLevel(std::string_view option, std::optional<GlVersion>& out, std::string& error);
// "OpenGL 3.3" / "OpenGL ES 3.0".
std::string ToString(const GlVersion& v);

// What a level offers the renderer.
struct GlFeatures {
    GlVersion level;                  // what the renderer is held to (at most the driver's version)
    bool compute = false;             // compute shaders, storage buffers, image load/store
    bool attribBinding = false;       // glVertexAttribFormat / glBindVertexBuffer
    bool copyImage = false;           // glCopyImageSubData
    bool textureStorage = false;      // glTexStorage2D (immutable storage)
    bool clearDepthf = false;         // glClearDepthf (desktop 4.1+, every ES)
    bool norm16 = false;              // R16 / RGBA16 unsigned normalised textures
    bool readFloatFromUnorm = false;  // glReadPixels(GL_FLOAT) of 8-bit colour targets
    bool mapBufferRead = false;       // glMapBufferRange for reading (no WebGL)
    bool polygonMode = false;         // glPolygonMode (desktop only)
    bool textureBorder = false;       // GL_CLAMP_TO_BORDER (desktop only)
    // The first line of every shader, and what follows it (defines, precisions).
    std::string shaderVersion;  // "#version 330 core", "#version 300 es" ...
    std::string shaderPrecision;

    static GlFeatures For(const GlVersion& level);
};

// The level to draw with on a driver offering `driver` when `requested` is
// asked for: the requested one when the driver offers it (same API, not
// older), otherwise the driver's. Does not check the minimum.
GlVersion EffectiveGlLevel(const GlVersion& driver, const std::optional<GlVersion>& requested);

// What a context maker (the window, the offscreen context) asks the driver
// for: the API, and the versions to try, best first. The last tries (3.2 core,
// then any version) only serve to name the driver's version when it is too old.
struct GlContextPlan {
    bool es = false;
    struct Try {
        int major = 0, minor = 0;  // 0.0: any
        bool core = true;
    };
    std::vector<Try> tries;
};
// The oldest version a context may have when `level` is asked for beside
// `required`: of the level's API (an ES level needs ES), and not below either.
GlVersion RequiredGlVersion(const GlVersion& required, const std::optional<GlVersion>& level);
GlContextPlan PlanGlContext(const GlVersion& required, const std::optional<GlVersion>& level);

}  // namespace engine
