#include "engine/platform/window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/graphics_device.h"
#include "engine/platform/input.h"
#include "engine/platform/internal/sdl_input.h"

namespace engine {

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SdlInput input;
    bool attached = false;
    bool closeRequested = false;
    bool minimised = false;
    bool focusLost = false;
    int framesSinceFocusLost = 0;  // shown since the focus went, so the game can draw its pause
    bool vsync = false;
    bool fullscreen = false;

    ~Impl() {
        if (attached) GraphicsDevice::Detach();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // Video stays initialised until the process ends: shutting it down makes
        // Mesa unload its driver, and a later window would load it again.
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    Vec2 Drawable() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    Vec2 Points() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Tells the input mapping, the device and Input the current size.
    void SyncSize() {
        const Vec2 d = Drawable();
        input.SetGeometry(Points(), d);
        GraphicsDevice::SetScreen(0, static_cast<int>(d.x), static_cast<int>(d.y));
        Input::SetScreenSize(d);
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::Create(const WindowDef& def, std::string& error,
                                       GpuFailure* failure) {
    GpuFailure dummy;
    GpuFailure& fail = failure ? *failure : dummy;
    fail = GpuFailure::NoContext;
    if (GraphicsDevice::available()) {
        error = "A GL context is already attached; only one window may exist at a time.";
        Log::Error("{}", error);
        return nullptr;
    }
    // Touches arrive as finger events; SDL's mouse copies of them are not wanted.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = fmt::format("Cannot open a window: {}", SDL_GetError());
        Log::Error("{}", error);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // One extra hold on SDL's GL library for the whole process: without it the
    // last window to close unloads the driver (see ~Impl).
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (def.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    std::optional<GlVersion> level = def.level;
    if (!level && !RequestedGlLevel("", level, error)) {
        Log::Error("{}", error);
        return nullptr;
    }
    const GlContextPlan plan = PlanGlContext(def.required, level);
    auto attempt = [&](int major, int minor, bool core) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        if (major > 0) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
        }
        if (plan.es)
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        else if (core)
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        if (def.debugOutput) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
        // The window's pixel format follows the attributes, so it is made per attempt.
        if (impl->window) SDL_DestroyWindow(impl->window);
        impl->window =
            SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, def.width), std::max(1, def.height), flags);
        if (!impl->window) return false;
        impl->context = SDL_GL_CreateContext(impl->window);
        return impl->context != nullptr;
    };
    // A driver that cannot make the required version still makes some context,
    // so the message can say what it offers.
    bool made = false;
    for (const GlContextPlan::Try& t : plan.tries)
        if ((made = attempt(t.major, t.minor, t.core))) break;
    if (!made) {
        error = fmt::format("Cannot create an OpenGL context: {}", SDL_GetError());
        Log::Error("{}", error);
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
    if (!GraphicsDevice::Attach(def.required, level, def.debugOutput, error, fail)) {
        Log::Error("{}", error);
        return nullptr;
    }
    impl->attached = true;
    impl->fullscreen = def.fullscreen;
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    // A display without a retrace to wait for (a virtual frame buffer, some
    // remote or virtual machines) is no fault: the app loop paces the frames.
    const bool vsyncRefused = def.vsync && !w->SetVsync(true);
    if (!def.vsync) w->SetVsync(false);
    const std::string vsyncNote =
        vsyncRefused ? fmt::format(" (the display offers none: {}; frames are paced instead)",
                                   SDL_GetError())
                     : "";
    w->impl_->SyncSize();
    const Vec2 d = w->drawableSize();
    Log::Info("Window {}x{} pt, drawable {}x{} px, vsync {}{}", def.width, def.height,
              static_cast<int>(d.x), static_cast<int>(d.y), w->vsync() ? "on" : "off", vsyncNote);
    return w;
}

bool Window::PollEvents() {
    auto& m = *impl_;
    Input::NewFrame();
    m.SyncSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                m.closeRequested = true;
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        m.closeRequested = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        m.minimised = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        m.minimised = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        m.focusLost = true;
                        m.framesSinceFocusLost = 0;
                        m.input.ReleaseAll();
                        Input::SetFocus(false);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        m.focusLost = false;
                        Input::SetFocus(true);
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        m.SyncSize();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                      (e.key.keysym.scancode == SDL_SCANCODE_RETURN &&
                                       (e.key.keysym.mod & KMOD_ALT)))) {
                    ToggleFullscreen();
                    // Alt+Enter is the window's; the game does not see that Enter.
                    if (e.key.keysym.scancode == SDL_SCANCODE_RETURN) break;
                }
                m.input.Handle(e);
                break;
            default:
                m.input.Handle(e);
                break;
        }
    }
    return !m.closeRequested;
}

void Window::WaitEvent(int timeoutMs) {
    SDL_WaitEventTimeout(nullptr, std::max(0, timeoutMs));
}

bool Window::paused() const {
    // A few frames still run after the focus goes, so that the game sees the loss
    // (Input::focusLostThisFrame) and shows it, rather than freezing mid-move.
    return impl_->minimised ||
           (impl_->focusLost && impl_->framesSinceFocusLost >= kFocusLostFrames);
}

void Window::Present() {
    SDL_GL_SwapWindow(impl_->window);
    if (impl_->focusLost) ++impl_->framesSinceFocusLost;
}

Vec2 Window::drawableSize() const {
    return impl_->Drawable();
}

Vec2 Window::size() const {
    return impl_->Points();
}

bool Window::fullscreen() const {
    return impl_->fullscreen;
}

void Window::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("Fullscreen {} refused: {}", on ? "on" : "off", SDL_GetError());
        return;
    }
    impl_->fullscreen = on;
    impl_->SyncSize();
}

void Window::ToggleFullscreen() {
    SetFullscreen(!impl_->fullscreen);
}

bool Window::vsync() const {
    return impl_->vsync;
}

bool Window::SetVsync(bool on) {
    const bool ok = SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
    impl_->vsync = on && ok;
    return ok;
}

void Window::SetTitle(const std::string& title) {
    SDL_SetWindowTitle(impl_->window, title.c_str());
}

}  // namespace engine
