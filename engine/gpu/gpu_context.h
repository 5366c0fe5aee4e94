#pragma once
// The OpenGL context the engine draws with, and the checks every context passes.
//
// Two kinds of context exist: the window's (engine/platform/window.h, a real
// SDL2 window) and the offscreen one here, which needs no display: EGL's
// surfaceless platform first, SDL's offscreen video driver as the fall-back.
// Tests, `--screenshot` in headless runs and the fog's compute passes use it.
// Either kind, once made current and checked, attaches the GraphicsDevice
// (engine/gpu/graphics_device.h) so the rest of the engine can draw.
//
// Only one context is attached at a time, on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/enum_names.h"

namespace engine {

// An OpenGL (or OpenGL ES) version.
struct GlVersion {
    int major = 0;
    int minor = 0;
    bool es = false;  // OpenGL ES rather than desktop OpenGL
    bool operator==(const GlVersion&) const = default;
};

// The oldest versions the renderer runs on: desktop OpenGL 3.3 core, OpenGL ES
// 3.0 on phones and browsers. What each level adds is in engine/gpu/gl_features.h.
inline constexpr GlVersion kRequiredGlVersion{3, 3, false};
inline constexpr GlVersion kRequiredGlesVersion{3, 0, true};

// Why a context could not be made.
enum class GpuFailure {
    None,
    NoContext,      // no display, no EGL, no driver: nothing could be created
    VersionTooOld,  // a context exists but the driver is older than required
};
constexpr auto EnumNamesOf(GpuFailure) {
    using enum GpuFailure;
    return EnumNames<GpuFailure>(
        "GpuFailure", {{None, "None"}, {NoContext, "NoContext"}, {VersionTooOld, "VersionTooOld"}});
}

// The process exit code for a failure: 2 for a driver that is too old (the
// game's documented code), 1 for any other failure, 0 for None.
int ExitCodeFor(GpuFailure f);

// Reads a GL_VERSION string ("4.5 (Core Profile) Mesa 22.3.6",
// "OpenGL ES 3.2 NVIDIA 535"); false when it holds no version.
bool ParseGlVersion(std::string_view text, GlVersion& out);

// Empty when `have` satisfies `required` (same API, at least that version);
// otherwise the message shown to the player, naming both versions and the
// renderer ("OpenGL 4.3 or newer is required, but the driver (llvmpipe)
// offers OpenGL 3.3. Update the graphics driver.").
std::string CheckGlVersion(const GlVersion& have, const GlVersion& required,
                           std::string_view renderer);

struct GpuContextDef {
    // Size of the offscreen screen the cameras draw into when they have no
    // target texture. [Units: px] [Limit: > 0]
    int width = 1280;
    int height = 720;
    // The version the context must offer; tests ask for an impossible one to
    // exercise the too-old path.
    GlVersion required = kRequiredGlVersion;
    // The level to draw with (engine/gpu/gl_features.h): empty takes $ZR_GL,
    // else the driver's version. An OpenGL ES level makes an ES context. A
    // driver below it is refused as too old.
    std::optional<GlVersion> level;
    // Routes the driver's debug messages into the log (KHR_debug).
    bool debugOutput = true;
    // Skips EGL surfaceless and goes straight to SDL's video driver (a hidden
    // window), for drivers whose surfaceless platform misbehaves.
    bool preferSdl = false;
};

class GpuContext {
  public:
    // Creates and attaches an offscreen context. On failure returns nullptr with
    // `error` set (and logged) and `failure` (when given) saying why.
    static std::unique_ptr<GpuContext> Create(const GpuContextDef& def, std::string& error,
                                              GpuFailure* failure = nullptr);
    // Detaches the GraphicsDevice (GPU objects still alive become inert) and
    // destroys the context.
    ~GpuContext();
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    // "EGL surfaceless" or "SDL offscreen".
    const std::string& backend() const;
    // The context's version and renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)").
    GlVersion version() const;
    const std::string& renderer() const;

    // Resizes the offscreen screen. [Units: px] [Limit: > 0]
    void SetScreenSize(int width, int height);

    struct Impl;

  private:
    explicit GpuContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
