#pragma once
// The desktop window: an SDL2 window with an OpenGL core context, 4.3 or 3.3
// (OpenGL ES 3.1 or 3.0; the level of engine/gpu/gl_features.h) (loaded
// through libepoxy), resizable, high-DPI aware, with a fullscreen toggle on F11
// and Alt+Enter. Creating it attaches the GraphicsDevice; cameras without a
// target texture then draw into its back buffer.
//
// Frame use, on the main thread:
//   window->PollEvents();        // false: the user closed the window
//   if (!window->paused()) { runtime.Step(dt); window->Present(); }
//   else window->WaitEvent(100);  // frames are held, the time scale is untouched
//
// Only one window exists at a time.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/gpu/gpu_context.h"

namespace engine {

struct WindowDef {
    std::string title;  // may be empty
    // Size in screen points (the drawable may have more pixels on high-DPI
    // screens). [Units: pt] [Limit: > 0]
    int width = 1280;
    int height = 720;
    bool fullscreen = false;  // desktop-sized borderless fullscreen
    bool resizable = true;
    bool highDpi = true;
    // Waits for the display's refresh in Present. Off: the app loop paces
    // frames to the engine's target frame rate itself.
    bool vsync = true;
    // The version the context must offer (tests ask for an impossible one).
    GlVersion required = kRequiredGlVersion;
    // The level to draw with: empty takes $ZR_GL, else the driver's version.
    std::optional<GlVersion> level;
    bool debugOutput = true;  // driver debug messages into the log
};

class Window {
  public:
    // Opens the window and its context. On failure returns nullptr with `error`
    // set (and logged) and `failure` (when given) saying why: VersionTooOld for
    // a driver below OpenGL 3.3 or the level asked for (the app exits with
    // ExitCodeFor(failure) == 2),
    // NoContext when there is no display or no GL at all.
    static std::unique_ptr<Window> Create(const WindowDef& def, std::string& error,
                                          GpuFailure* failure = nullptr);
    // Detaches the GraphicsDevice, then closes the window.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts the input frame (Input::NewFrame) and feeds every pending SDL event
    // into engine::Input: pointer events from the mouse (id 0) and touches,
    // keys, wheel, buttons, hot-plugged game controllers, the drawable size.
    // Handles F11 / Alt+Enter, minimise and focus. Returns false once the user
    // has asked to close the window. Needs a current Runtime.
    bool PollEvents();
    // Blocks up to `timeoutMs` for the next event (to idle while paused).
    void WaitEvent(int timeoutMs);

    // True while the window is minimised, or has lost the input focus and shown
    // kFocusLostFrames frames since (the game's reaction to Input::focusLostThisFrame
    // gets drawn): the app holds its frames (does not Step) until it clears.
    bool paused() const;
    static constexpr int kFocusLostFrames = 3;

    // Shows the frame drawn into the back buffer.
    void Present();

    Vec2 drawableSize() const;  // [Units: px]
    Vec2 size() const;          // [Units: pt]

    bool fullscreen() const;
    void SetFullscreen(bool on);
    void ToggleFullscreen();
    bool vsync() const;
    // False when the driver or display refuses (vsync then stays off and the app
    // loop paces the frames); a value, not logged. SDL_GetError() says why.
    bool SetVsync(bool on);
    void SetTitle(const std::string& title);

    struct Impl;

  private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
