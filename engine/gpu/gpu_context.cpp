/*
 * Creates an offscreen GL context, attaches it to GraphicsDevice and gives it a framebuffer that
 * stands in for the screen. Create settles the level, plans the versions to try, then goes through
 * EGL and, if that fails or is skipped, a hidden SDL window. Both routes fill the same Impl, whose
 * set handles tell the teardown which kind it holds. The order matters: the context must be
 * current before Attach, and on destruction the device detaches and the GL objects are deleted
 * while the context still exists.
 */
#include "engine/gpu/gpu_context.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/graphics_device.h"

namespace engine {

struct GpuContext::Impl {
    std::string backend;
    GlVersion version;
    std::string renderer;
    // EGL surfaceless
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    // SDL offscreen
    SDL_Window* window = nullptr;
    SDL_GLContext sdlContext = nullptr;
    // the offscreen screen
    GLuint fbo = 0, color = 0, depth = 0;
    int width = 0, height = 0;

    // Serves both the first build and a resize: the GL names are generated once and kept, and only
    // their storage is allocated again. Sizes below 1 become 1, because an empty attachment would
    // make the framebuffer incomplete. Needs a current context, and leaves framebuffer 0 bound.
    void MakeScreen(int w, int h) {
        width = std::max(1, w);
        height = std::max(1, h);
        if (!fbo) glGenFramebuffers(1, &fbo);
        if (!color) glGenRenderbuffers(1, &color);
        if (!depth) glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        // The format holds depth and stencil together, which is why a single renderbuffer can go
        // to the combined attachment below.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // Hands the framebuffer to the device, which is where Graphics::SetRenderTarget(nullptr)
        // looks for the screen and its size.
        GraphicsDevice::SetScreen(fbo, width, height);
    }

    // Must run before DestroyContext, since deleting GL objects needs their context to be current.
    // Names that were never generated are 0 and are skipped.
    void DestroyGl() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
    }

    // Copes with a half-built Impl: whatever was not created is skipped, so TryEgl can call it
    // from its failure branches. Handles are reset as they go, which makes a second call do
    // nothing.
    void DestroyContext() {
        if (eglContext != EGL_NO_CONTEXT) {
            // Releases the context first, because EGL puts off destroying one that is still
            // current.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, eglContext);
            eglContext = EGL_NO_CONTEXT;
        }
        // The display stays initialised for the rest of the process: terminating
        // it unloads Mesa's driver (which then leaks a little on the way out),
        // and the next context would only load it again.
        display = EGL_NO_DISPLAY;
        if (sdlContext) {
            SDL_GL_MakeCurrent(window, nullptr);
            SDL_GL_DeleteContext(sdlContext);
            sdlContext = nullptr;
        }
        if (window) {
            // SDL's video stays initialised, as the EGL display above does.
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }
};

namespace {

// Reads the version of whatever context is current.
bool CurrentVersion(GlVersion& v, std::string& renderer) {
    // glGetString gives null when no context is current; the renderer then becomes empty and the
    // result is false, without parsing.
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    renderer = r ? r : "";
    return text && ParseGlVersion(text, v);
}

// EGL without any surface: works with no display server at all.
bool TryEgl(GpuContext::Impl& c, const GpuContextDef& def, const GlContextPlan& plan,
            std::string& why) {
    // Client extensions are asked for without a display, and the platform value used below is only
    // valid when this one is listed. Each failure exit in this function leaves the Impl without
    // handles, so TrySdl can start from the same object.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExts || !std::strstr(clientExts, "EGL_MESA_platform_surfaceless")) {
        why = "EGL has no surfaceless platform";
        return false;
    }
    c.display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, &major, &minor)) {
        why = "eglInitialize failed on the surfaceless platform";
        c.display = EGL_NO_DISPLAY;
        return false;
    }
    const char* exts = eglQueryString(c.display, EGL_EXTENSIONS);
    // The first extension allows a context to be current with no surface, the second allows
    // creating it without choosing a framebuffer config. Both are relied on below.
    if (!exts || !std::strstr(exts, "EGL_KHR_surfaceless_context") ||
        !std::strstr(exts, "EGL_KHR_no_config_context")) {
        why = "EGL lacks surfaceless or configless contexts";
        c.DestroyContext();
        return false;
    }
    // Sets which API eglCreateContext makes a context for, so it has to come before the attempts.
    if (!eglBindAPI(plan.es ? EGL_OPENGL_ES_API : EGL_OPENGL_API)) {
        why = "eglBindAPI failed";
        c.DestroyContext();
        return false;
    }
    auto make = [&](int maj, int min, bool core) {
        std::vector<EGLint> a;
        // A 0.0 try leaves the version out and takes the driver's default. The profile mask is
        // sent for desktop GL only. A 3.3 core try with debugging on gives major 3, minor 3, core
        // profile, debug on, then the EGL_NONE that must end the list.
        if (maj > 0)
            a.insert(a.end(), {EGL_CONTEXT_MAJOR_VERSION, maj, EGL_CONTEXT_MINOR_VERSION, min});
        if (core && !plan.es)
            a.insert(a.end(),
                     {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
        if (def.debugOutput) a.insert(a.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
        a.push_back(EGL_NONE);
        return eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, a.data());
    };
    // The last tries (too new a request otherwise) make whatever the driver
    // offers, so the error can say what it is.
    for (const GlContextPlan::Try& t : plan.tries) {
        c.eglContext = make(t.major, t.minor, t.core);
        if (c.eglContext != EGL_NO_CONTEXT) break;
    }
    if (c.eglContext == EGL_NO_CONTEXT ||
        !eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.eglContext)) {
        // The error code is read before DestroyContext, whose own EGL calls would replace it.
        why = fmt::format("eglCreateContext failed (0x{:x})", static_cast<unsigned>(eglGetError()));
        c.DestroyContext();
        return false;
    }
    c.backend = "EGL surfaceless";
    return true;
}

// SDL's offscreen (or any) video driver with a hidden window.
bool TrySdl(GpuContext::Impl& c, const GpuContextDef& def, const GlContextPlan& plan,
            std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = fmt::format("SDL video: {}", SDL_GetError());
        return false;
    }
    // Held for the process, as the EGL display is: destroying the last GL window
    // would otherwise unload the driver.
    static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)glLoaded;
    auto attempt = [&](int maj, int min, bool core) {
        // SDL keeps these attributes globally between calls. Without the reset, the final 0.0 try
        // would still carry the version of the try before it.
        SDL_GL_ResetAttributes();
        if (maj > 0) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, maj);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, min);
        }
        if (plan.es)
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        else if (core)
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        if (def.debugOutput) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
        // The window is created by the first attempt and shared by the later ones. Its 16x16 size
        // does not limit rendering, which goes to the framebuffer from MakeScreen.
        if (!c.window)
            c.window =
                SDL_CreateWindow("offscreen", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!c.window) return false;
        c.sdlContext = SDL_GL_CreateContext(c.window);
        return c.sdlContext != nullptr;
    };
    bool made = false;
    for (const GlContextPlan::Try& t : plan.tries)
        if ((made = attempt(t.major, t.minor, t.core))) break;
    if (!made) {
        // The message is built before the window is destroyed, so that the cleanup cannot change
        // SDL's error text.
        why = fmt::format("SDL could not make a GL context: {}", SDL_GetError());
        if (c.window) {
            SDL_DestroyWindow(c.window);
            c.window = nullptr;
        }
        return false;
    }
    SDL_GL_MakeCurrent(c.window, c.sdlContext);
    c.backend = "SDL offscreen";
    return true;
}
}  // namespace

GpuContext::GpuContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<GpuContext> GpuContext::Create(const GpuContextDef& def, std::string& error,
                                               GpuFailure* failure) {
    // Callers may pass no `failure`; the local stands in so that the code below can write the
    // reason without checking.
    GpuFailure dummy;
    GpuFailure& fail = failure ? *failure : dummy;
    fail = GpuFailure::None;
    if (GraphicsDevice::available()) {
        error = "A GL context is already attached; only one may exist at a time.";
        fail = GpuFailure::NoContext;
        Log::Error("{}", error);
        return nullptr;
    }
    std::optional<GlVersion> level = def.level;
    // A level in `def` wins over the environment. The empty option makes RequestedGlLevel read
    // ZR_GL, and unset or "auto" leaves the level empty.
    if (!level && !RequestedGlLevel("", level, error)) {
        fail = GpuFailure::NoContext;
        Log::Error("{}", error);
        return nullptr;
    }
    const GlContextPlan plan = PlanGlContext(def.required, level);
    auto impl = std::make_unique<Impl>();
    std::string whyEgl, whySdl;
    if (def.preferSdl) whyEgl = "EGL surfaceless not tried";
    // Short-circuiting sets the order: preferSdl bypasses TryEgl, and TrySdl runs only when EGL
    // was skipped or failed. Both reasons go into the error.
    if ((def.preferSdl || !TryEgl(*impl, def, plan, whyEgl)) && !TrySdl(*impl, def, plan, whySdl)) {
        error =
            fmt::format("No offscreen OpenGL context could be created ({}; {}).", whyEgl, whySdl);
        fail = GpuFailure::NoContext;
        Log::Error("{}", error);
        return nullptr;
    }
    CurrentVersion(impl->version, impl->renderer);
    // Attach receives `error` and `fail` to fill in itself, so neither is set here. The screen
    // objects do not exist yet, so dropping the context is enough cleanup.
    if (!GraphicsDevice::Attach(def.required, level, def.debugOutput, error, fail)) {
        Log::Error("{}", error);
        impl->DestroyContext();
        return nullptr;
    }
    impl->MakeScreen(def.width, def.height);
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<GpuContext>(new GpuContext(std::move(impl)));
}

GpuContext::~GpuContext() {
    // Detaching comes first because detach hooks, such as the one in graphics.cpp, delete GL
    // objects and need the context alive.
    GraphicsDevice::Detach();
    impl_->DestroyGl();
    impl_->DestroyContext();
}

const std::string& GpuContext::backend() const {
    return impl_->backend;
}
GlVersion GpuContext::version() const {
    return impl_->version;
}
const std::string& GpuContext::renderer() const {
    return impl_->renderer;
}

// The new storage starts with undefined contents, so the screen has to be cleared or fully redrawn
// after a resize.
void GpuContext::SetScreenSize(int width, int height) {
    impl_->MakeScreen(width, height);
}

}  // namespace engine
