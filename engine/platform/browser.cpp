#include "engine/platform/browser.h"

#include <SDL2/SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"

// ---- the page's side ----

// Mounts the persistent storage and reads it back; `zr_web_storage_ready` is
// called when it is there (or could not be read: the game then runs on memory).
// A change under the mount marks it dirty; the frame that made it (each committed
// SQLite transaction, each journal line) ends with the write-back.
EM_JS(void, zr_js_mount_storage, (const char* dirPtr), {
    var dir = UTF8ToString(dirPtr);
    var z = (window.zorelle = window.zorelle || {});
    z.synced = 0;
    z.syncing = false;
    z.dirty = false;
    z.storageError = "";
    try {
        FS.mkdir(dir);
    } catch (e) {
    }
    FS.mount(IDBFS, {}, dir);
    var under = function(path) {
        return path && (path == dir || path.indexOf(dir + "/") == 0);
    };
    // Every change under the mount goes through these; FS's own calls look them up
    // by name, so wrapping them sees the game's writes, truncations and renames.
    var mark = function(name, pathOf) {
        var f = FS[name];
        FS[name] = function() {
            var p = pathOf.apply(null, arguments);
            if (under(p)) z.dirty = true;
            return f.apply(FS, arguments);
        };
    };
    var streamPath = function(stream) {
        return stream && stream.path;
    };
    mark("write", streamPath);
    mark(
        "ftruncate", function(fd) {
            var s = FS.getStream(fd);
            return s && s.path;
        });
    mark(
        "truncate", function(path) { return typeof path == "string" ? path : ""; });
    mark(
        "unlink", function(path) { return path; });
    mark(
        "rmdir", function(path) { return path; });
    mark(
        "rename", function(a, b) { return under(a) ? a : b; });
    mark(
        "mkdir", function(path) { return path; });
    z.flush = function() {
        if (z.syncing) {
            z.pending = true;
            return;
        }
        if (!z.dirty) return;
        z.dirty = false;
        z.syncing = true;
        FS.syncfs(
            false, function(err) {
                z.syncing = false;
                if (err) {
                    z.storageError = String(err);
                    z.dirty = true;
                } else
                    z.synced++;
                if (z.pending) {
                    z.pending = false;
                    z.flush();
                }
            });
    };
    // A tab that goes away keeps what was written last.
    document.addEventListener(
        "visibilitychange", function() {
            if (document.visibilityState == "hidden") z.flush();
        });
    window.addEventListener(
        "pagehide", function() { z.flush(); });
    FS.syncfs(
        true, function(err) {
            if (err) z.storageError = String(err);
            _zr_web_storage_ready(err ? 0 : 1);
        });
});

// Asks for the write-back when something under the mount changed.
EM_JS(void, zr_js_flush_storage, (), {
    if (window.zorelle && window.zorelle.flush) window.zorelle.flush();
});

EM_JS(void, zr_js_report_frame, (int frames, double firstFrameMs, double frameMs), {
    var z = window.zorelle;
    z.frames = frames;
    // The CPU time of the game's frames (stepping and drawing), for the budgets.
    z.frameMsTotal = (z.frameMsTotal || 0) + frameMs;
    if (firstFrameMs >= 0 && z.firstFrameMs < 0) {
        z.firstFrameMs = firstFrameMs;
        var s = document.getElementById("status");
        if (s) s.style.display = "none";
    }
});

EM_JS(void, zr_js_report_error, (const char* text), {
    var t = UTF8ToString(text);
    window.zorelle.errors.push(t);
    var s = document.getElementById("status");
    if (s) {
        s.style.display = "";
        s.textContent = t;
    }
});

// The page's size in CSS pixels.
EM_JS(int, zr_js_page_width, (), { return window.innerWidth | 0; });
EM_JS(int, zr_js_page_height, (), { return window.innerHeight | 0; });

extern "C" void zr_web_keep_sdl_helpers();  // web/library.js

namespace engine {

namespace {

struct BrowserApp {
    AppConfig app;
    AppArgs args;
    AppHooks hooks;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<Window> window;
    std::vector<ScriptedInput> script;
    size_t nextScripted = 0;
    bool storageReady = false;
    bool started = false;
    bool failed = false;
    bool hidden = false;
    int frame = 0;  // frames stepped
    double lastMs = 0;
    int pageW = 0, pageH = 0;
    double pixelRatio = 0;
};

BrowserApp* g_app = nullptr;

void Fail(const std::string& why) {
    Log::Error("{}", why);
    zr_js_report_error(why.c_str());
    g_app->failed = true;
    emscripten_cancel_main_loop();
}

// The canvas takes the page's size in CSS pixels and the device's pixels behind them.
void FollowPage() {
    BrowserApp& a = *g_app;
    const int w = std::max(1, zr_js_page_width());
    const int h = std::max(1, zr_js_page_height());
    const double ratio = emscripten_get_device_pixel_ratio();
    if (w == a.pageW && h == a.pageH && ratio == a.pixelRatio) return;
    a.pageW = w;
    a.pageH = h;
    a.pixelRatio = ratio;
    if (SDL_Window* sdl = SDL_GL_GetCurrentWindow()) SDL_SetWindowSize(sdl, w, h);
    // SDL sizes the canvas in device pixels and fixes its CSS size; the page's own
    // style (the whole page) is what should hold.
    emscripten_set_element_css_size("#canvas", w, h);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    BrowserApp& a = *g_app;
    const bool hidden = e->hidden != 0;
    if (hidden == a.hidden) return EM_FALSE;
    a.hidden = hidden;
    if (a.started) Input::SetFocus(!hidden);
    Log::Info("The page is {}", hidden ? "hidden: the game is held" : "shown again");
    return EM_FALSE;
}

bool StartGame() {
    BrowserApp& a = *g_app;
    std::string error;
    if (a.hooks.start && !a.hooks.start(a.args, error)) {
        Fail("The game cannot start: " + error);
        return false;
    }
    a.started = true;
    a.lastMs = emscripten_get_now();
    return true;
}

void Frame() {
    BrowserApp& a = *g_app;
    if (a.failed) return;
    if (!a.storageReady) return;  // the saves are read back first
    if (!a.started && !StartGame()) return;
    FollowPage();
    if (!a.window->PollEvents()) return;
    const double now = emscripten_get_now();
    // A hidden tab (or one with the focus gone for a few frames) holds the game;
    // the clock must not jump when it comes back.
    if (a.hidden || a.window->paused()) {
        a.lastMs = now;
        return;
    }
    ++a.frame;
    while (a.nextScripted < a.script.size() && a.script[a.nextScripted].frame <= a.frame)
        a.script[a.nextScripted++].apply();
    // A long stall (a slow load, a debugger) plays on as one tenth of a second.
    const float dt = std::clamp(static_cast<float>((now - a.lastMs) / 1000.0), 1e-4f, 0.1f);
    a.lastMs = now;
    a.runtime->Step(dt);
    a.window->Present();
    zr_js_report_frame(a.frame, a.frame == 1 ? now : -1.0, emscripten_get_now() - now);
    zr_js_flush_storage();
    if (a.hooks.afterFrame && !a.hooks.afterFrame()) {
        Log::Info("The game ended its run after {} frames", a.frame);
        emscripten_cancel_main_loop();
    }
}

}  // namespace

int RunAppInBrowser(const AppConfig& app, const AppArgs& argsIn, const AppHooks& hooks) {
    g_app = new BrowserApp;  // lives as long as the page
    BrowserApp& a = *g_app;
    a.app = app;
    a.args = argsIn;
    a.hooks = hooks;
    a.args.headless = false;
    a.args.dataDir = kBrowserDataDir;
    std::string error;
    if (!a.args.inputFile.empty() && !LoadScriptedInput(a.args.inputFile, a.script, error)) {
        Fail(error);
        return 1;
    }

    zr_web_keep_sdl_helpers();
    RuntimeDef def;
    def.seed = a.args.seed;
    a.runtime = std::make_unique<Runtime>(def);

    // WebGL 2 is OpenGL ES 3.0. The window comes up before the frames are handed to
    // the browser: the swap interval is the main loop's timing there.
    WindowDef wd;
    wd.title = app.windowTitle;
    wd.width = std::max(64, zr_js_page_width());
    wd.height = std::max(64, zr_js_page_height());
    wd.required = {3, 0, true};
    wd.debugOutput = false;
    wd.vsync = false;
    GpuFailure failure = GpuFailure::None;
    a.window = Window::Create(wd, error, &failure);
    if (!a.window) {
        Fail("WebGL 2 is not available in this browser: " + error);
        return ExitCodeFor(failure);
    }
    FollowPage();
    Input::SetScreenSize(a.window->drawableSize());
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);

    zr_js_mount_storage(kBrowserDataDir);
    // 0 frames per second: the browser's animation frames.
    emscripten_set_main_loop(Frame, 0, 1);
    return 0;
}

}  // namespace engine

extern "C" {

EMSCRIPTEN_KEEPALIVE void zr_web_storage_ready(int ok) {
    if (!engine::g_app) return;
    if (!ok)
        engine::Log::Warning(
            "The browser's storage could not be read; saves last until the page "
            "closes");
    engine::g_app->storageReady = true;
}

// Feeds lines of the scripted input format; their frame numbers count from the
// next frame. Returns 0, or 1 with the fault logged.
EMSCRIPTEN_KEEPALIVE int zr_web_push_input(const char* lines) {
    if (!engine::g_app || !lines) return 1;
    engine::BrowserApp& a = *engine::g_app;
    const std::string path = "/tmp/zr_pushed_input.txt";
    if (FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs(lines, f);
        std::fclose(f);
    } else {
        return 1;
    }
    std::vector<engine::ScriptedInput> more;
    std::string error;
    if (!engine::LoadScriptedInput(path, more, error)) {
        engine::Log::Error("Pushed input: {}", error);
        return 1;
    }
    std::vector<engine::ScriptedInput> rest(a.script.begin() + static_cast<long>(a.nextScripted),
                                            a.script.end());
    for (auto& e : more) {
        e.frame += a.frame;
        rest.push_back(std::move(e));
    }
    std::stable_sort(rest.begin(), rest.end(),
                     [](const auto& x, const auto& y) { return x.frame < y.frame; });
    a.script = std::move(rest);
    a.nextScripted = 0;
    return 0;
}
}
