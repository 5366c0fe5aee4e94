#pragma once
// The browser back end (WebAssembly builds only): the page drives the frames
// through its animation frames instead of a loop, the canvas follows the page's
// size and device pixel ratio, the game is held while the tab is hidden, and the
// data folder lives in the browser's persistent storage (IndexedDB), read back
// before the game starts and written back after every frame that changed it.
//
// The page can feed scripted input in the --input format, each line's frame
// counted from the next frame:
//   Module.ccall("zr_web_push_input", "number", ["string"], ["1 down 0 360 300\n5 up 0 360 300"])
// and reads what the game reports in `window.zorelle`: frames, firstFrameMs
// (since the page's navigation), frameMsTotal, synced (write-backs done), dirty,
// errors.

#include "engine/platform/app.h"

namespace engine {

// The data folder in the browser: a mount of the browser's persistent storage.
inline constexpr const char* kBrowserDataDir = "/data";

// Runs the app as RunApp does, returning at once: the frames then run from the
// browser's animation frames until the page closes. The hooks must stay valid
// (main never returns in the browser; its locals stay).
int RunAppInBrowser(const AppConfig& app, const AppArgs& args, const AppHooks& hooks);

}  // namespace engine
