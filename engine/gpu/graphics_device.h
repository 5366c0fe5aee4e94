#pragma once
// The engine's view of the attached GL context: whether one exists, what it can
// do, where "the screen" is, and per-frame counters. A context (window or
// offscreen) attaches itself; without one every GPU object is inert and every
// draw is skipped, so headless runs without a context cost nothing.
//
// GPU objects (textures, buffers, programs) made while a context is attached
// belong to it; when it detaches they become inert (their destructors no
// longer touch GL), so objects may outlive the context safely.

#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/image.h"

namespace engine {

// Counters of the current frame, reset by GraphicsDevice::BeginFrame.
struct GpuFrameStats {
    int drawCalls = 0;  // every glDraw* call
    int passes = 0;     // render passes begun (camera, shadow, full-screen, clear)
    int maxDrawCallsPerPass = 0;
    int triangles = 0;
    int dispatches = 0;  // compute dispatches
    int instances = 0;   // objects drawn through instancing
};

struct GpuInfo {
    GlVersion version;     // the driver's
    GlFeatures features;   // what the renderer uses: the level drawn with and its features
    std::string renderer;  // GL_RENDERER
    std::string vendor;    // GL_VENDOR
    int maxTextureSize = 0;
    int maxComputeWorkGroupInvocations = 0;  // 0 without compute
    int maxTextureUnits = 0;                 // combined texture image units
};

class GraphicsDevice {
  public:
    // True while a context that passed the version check is attached.
    static bool available();
    static const GpuInfo& info();
    // info().features: what the attached context's level offers (nothing without one).
    static const GlFeatures& features();
    // Changes each time a context attaches or detaches; GPU objects remember the
    // generation they were made in.
    static uint64_t generation();

    // ---- the screen: the window's back buffer, or the offscreen context's target ----
    static uint32_t screenFramebuffer();  // GL framebuffer name (0 for a window)
    // [Units: px] Without a context: the size last given to SetScreen, 1280 x 720
    // by default, so screen / world conversions work headless too.
    static int screenWidth();
    static int screenHeight();

    // ---- frame counters ----
    static void BeginFrame();  // resets the counters
    static const GpuFrameStats& stats();
    // Renderers count their own work here.
    static void CountDraw(int triangles, int instances = 1);
    static void CountDispatch();
    static void BeginPass();

    // Reads the screen's colours. An empty image when no context is attached.
    static Image ReadScreen();

    // Waits until the GPU has finished everything submitted so far (benchmarks
    // timing whole frames; read-backs wait on their own).
    static void Finish();

    // Logs (as errors) and clears pending glGetError codes; `where` names the
    // caller. Returns false when there was one. Cheap when nothing is pending.
    static bool CheckErrors(const char* where);

    // ---- for contexts only ----
    // Called with the new context current: checks the version against
    // `required` and `level` (RequiredGlVersion), holds the renderer to the
    // level (EffectiveGlLevel), loads the capabilities, installs the
    // debug-message hook. Returns false with `error` (and `failure`) set when
    // the context is unusable.
    static bool Attach(const GlVersion& required, const std::optional<GlVersion>& level,
                       bool debugOutput, std::string& error, GpuFailure& failure);
    // Frees pooled objects (temporary textures, cached programs) while the
    // context is still current, then marks the device unavailable.
    static void Detach();
    // Contexts set their screen; headless runs without one may set the size
    // the game pretends to have (framebuffer 0).
    static void SetScreen(uint32_t framebuffer, int width, int height);

    // Run at Detach, before the context goes away (caches register here).
    static void AddDetachHook(void (*hook)());
};

}  // namespace engine
