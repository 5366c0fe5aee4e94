/*
 * Turns a command line into a finished run and its exit code. ParseCommandLine fills AppArgs;
 * RunApp then settles the data folder, opens the log, loads the input script, builds the runtime
 * and the graphics, calls the start hook and steps frames with or without a window. Script lines
 * become closures sorted by frame, which the frame loop calls just before the step they belong to.
 * Once the runtime exists, a failure sets the exit code instead of returning, and later stages run
 * only while it is 0, so teardown, the finish hook and the closing of the log are still reached.
 */
#include "engine/platform/app.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/gpu_context.h"
#include "engine/platform/input.h"
#include "engine/platform/screenshot.h"
#include "engine/platform/window.h"
#ifdef __EMSCRIPTEN__
#include "engine/platform/browser.h"
#endif

namespace engine {

namespace fs = std::filesystem;

namespace {
// A hand's worth: scripts number their fingers 0..9.
constexpr int kMaxScriptFinger = 9;

// Accepts a string only when the whole of it is a number: "12" passes, "12x" and "" do not.
// Callers must not use `out` after a false result, since "12x" read as an integer has already
// stored 12.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        // "1e400" overflows to infinity and fails the finite test; "1e39" is a finite double but
        // exceeds the largest float, about 3.4e38, and fails the range test.
        const double v = std::strtod(s.c_str(), &end);
        // Out of the type's range the conversion itself would be undefined.
        if (!end || *end != '\0' || s.empty() || !std::isfinite(v) ||
            std::abs(v) > std::numeric_limits<T>::max())
            return false;
        out = static_cast<T>(v);
        return true;
    } else {
        // from_chars skips no leading blanks and takes no plus sign. Overflow comes back in `ec`,
        // as does a minus sign for an unsigned type, so a seed of "-1" is refused rather than
        // wrapped.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}

// The limits of the engine's numeric options: a run of more frames than an
// int counts, a frame time that never advances or an offscreen image of
// gigabytes is refused by name instead of failing half way.
constexpr int kMaxFrames = 10'000'000;  // 46 hours at 60 frames a second
constexpr float kMinDt = 1e-4f, kMaxDt = 1.0f;
constexpr int kMinSide = 64, kMaxSide = 8192;
// Scripted input: a file is read whole before the run, so it is held to a size
// a hand or a recorder writes; positions and steps stay within what a screen
// or a wheel gives.
constexpr std::uintmax_t kMaxInputBytes = 16u << 20;
constexpr float kMaxPointerCoordinate = 100'000;
constexpr float kMaxScrollSteps = 1'000;

bool WithinPixels(float v) {
    return std::abs(v) <= kMaxPointerCoordinate;  // false for NaN as well
}

// The whole file, refused when it is no regular file or pipe (a folder, a
// device such as /dev/zero) or larger than scripted input ever is.
bool ReadInputFile(const std::string& path, std::string& text, std::string& error) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        error = "cannot read input file '" + path + "': it does not exist";
        return false;
    }
    // status() follows links, so a shell's process substitution, which appears as a link to a
    // pipe, passes as a fifo.
    if (!fs::is_regular_file(st) && !fs::is_fifo(st)) {
        error = "cannot read input file '" + path + "': it is " +
                (fs::is_directory(st) ? "a folder" : "not a regular file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read input file '" + path + "'";
        return false;
    }
    text.clear();
    char chunk[65536];
    // The last, short read reports failure but still delivers bytes, hence the gcount() test. A
    // file of 70000 bytes gives 65536, then 4464 with the stream failed, then 0, which ends the
    // loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        // Checked while reading because a pipe has no size to ask for beforehand; the text
        // overshoots the limit by at most one chunk.
        if (text.size() > kMaxInputBytes) {
            error = "input file '" + path + "' is larger than " +
                    std::to_string(kMaxInputBytes >> 20) + " MiB";
            return false;
        }
    }
    // Reaching the end also leaves the stream failed, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) {
        error = "cannot read input file '" + path + "'";
        return false;
    }
    return true;
}
}  // namespace

namespace {
// A row of the usage text, and a name that app options may not take. Parsing does not read these
// rows: a new option also needs its own branch in ParseArgs, or it ends there as unknown.
struct EngineOption {
    const char* name;
    const char* valueName;  // empty: a flag
    const char* help;
};
// The options every app takes, in usage order.
constexpr EngineOption kEngineOptions[] = {
    {"--headless", "", "no window; frames step a fixed time, so runs repeat exactly"},
    {"--frames", "N", "run N frames and exit (headless default: 600)"},
    {"--dt", "S", "the headless frame time in seconds (default 1/60)"},
    {"--seed", "K", "seed of all randomness (default 1)"},
    {"--data-dir", "D", "the data folder"},
    {"--content-dir", "D", "the content folder"},
    {"--scene", "NAME", "the scene to start with"},
    {"--input", "FILE", "scripted input by frame number"},
    {"--screenshot", "FILE.png", "write the last frame as a PNG"},
    {"--size", "WxH", "window or offscreen size (default 1280x720)"},
    {"--gl", "LEVEL",
     "draw as OpenGL 3.3 or 4.3, or ES es3.0 / es3.1 (default: $ZR_GL, else the driver's)"},
    {"--help", "", "this text (also -h)"},
};

bool IsEngineOption(const std::string& name) {
    if (name == "-h") return true;
    for (const EngineOption& o : kEngineOptions)
        if (name == o.name) return true;
    return false;
}
}  // namespace

std::string UsageText(const AppConfig& app) {
    std::string text = "usage: " + app.name + " [options]\n";
    const auto line = [&](const std::string& name, const std::string& value,
                          const std::string& help) {
        std::string left = "  " + name + (value.empty() ? "" : " " + value);
        // Help texts start at column 26, or two blanks after a longer left side. "  --screenshot
        // FILE.png" has 23 characters and is padded to 26; a left side of 30 would grow to 32.
        left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
        text += left + help + "\n";
    };
    for (const EngineOption& o : kEngineOptions) {
        // string_view makes this compare the text; two plain const char* would compare addresses.
        if (std::string_view(o.name) == "--data-dir" && !app.dataFolder.empty())
            line(o.name, o.valueName,
                 "the data folder (default: $XDG_DATA_HOME/" + app.dataFolder +
                     ", else ~/.local/share/" + app.dataFolder + ")");
        else
            line(o.name, o.valueName, o.help);
    }
    for (const AppOption& o : app.options) line(o.name, o.valueName, o.help);
    return text;
}

// Works from left to right and writes straight into `out`: a repeated engine option overrides the
// earlier one, options not given keep their defaults, and after a false result `out` may be partly
// filled.
bool ParseArgs(const AppConfig& app, const std::vector<std::string>& argv, AppArgs& out,
               std::string& error) {
    // The app's own table is checked before the arguments, so a clash with an engine option or a
    // missing `take` shows on the first run, whether or not the option is typed.
    for (const AppOption& o : app.options)
        if (IsEngineOption(o.name) || !o.take)
            return error = "the app's option '" + o.name +
                           (o.take ? "' is one of the engine's own" : "' has nothing to take it"),
                   false;
    for (size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Fetches the word after the option and moves `i` onto it, so that the loop doesn't read
        // the value as an option next. The word is taken as it stands, even if it starts with
        // dashes.
        auto value = [&](std::string& v) {
            if (i + 1 >= argv.size()) {
                error = a + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            // The default of -1, meaning no limit, cannot be typed; leaving the option out is the
            // way to get it.
            if (!ParseNumber(v, out.frames) || out.frames < 0 || out.frames > kMaxFrames)
                return error =
                           "--frames takes a whole number from 0 to " + std::to_string(kMaxFrames),
                       false;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.dt) || !(out.dt >= kMinDt && out.dt <= kMaxDt))
                return error = "--dt takes seconds from 0.0001 to 1", false;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            if (!ParseNumber(v, out.seed)) return error = "--seed takes a whole number", false;
        } else if (a == "--data-dir") {
            if (!value(out.dataDir)) return false;
        } else if (a == "--content-dir") {
            if (!value(out.contentDir)) return false;
        } else if (a == "--scene") {
            if (!value(out.scene)) return false;
        } else if (a == "--input") {
            if (!value(out.inputFile)) return false;
        } else if (a == "--screenshot") {
            if (!value(out.screenshot)) return false;
        } else if (a == "--gl") {
            if (!value(out.gl)) return false;
            std::optional<GlVersion> level;
            // Parsed here only to refuse a bad spelling early. `level` is dropped, and RunApp
            // works the level out again from the text kept in out.gl.
            if (!ParseGlLevel(out.gl, level))
                return error = "--gl takes 3.3, 4.3 (or newer), es3.0, es3.1 or auto", false;
        } else if (a == "--size") {
            if (!value(v)) return false;
            // Splits at the first 'x': "1280x720" gives "1280" and "720". In "1280x720x2" the
            // second part is "720x2", which ParseNumber refuses because it isn't a number to its
            // end.
            const auto x = v.find('x');
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), out.width) ||
                !ParseNumber(v.substr(x + 1), out.height) || out.width < kMinSide ||
                out.height < kMinSide || out.width > kMaxSide || out.height > kMaxSide)
                return error = "--size takes WIDTHxHEIGHT, each from " + std::to_string(kMinSide) +
                               " to " + std::to_string(kMaxSide),
                       false;
        } else {
            // The name must match exactly, so "--name=value" is unknown; a value is a separate
            // word.
            const auto own = std::find_if(app.options.begin(), app.options.end(),
                                          [&](const AppOption& o) { return o.name == a; });
            if (own == app.options.end()) return error = "unknown option '" + a + "'", false;
            // A flag skips the fetch and hands `take` the still empty `v`.
            if (!own->valueName.empty() && !value(v)) return false;
            std::string why;
            if (!own->take(v, why)) return error = a + ": " + why, false;
        }
    }
    return true;
}

std::optional<int> ParseCommandLine(const AppConfig& app, int argc, char** argv, AppArgs& out) {
    const std::vector<std::string> args(argv, argv + argc);
    std::string error;
    // Errors win over --help: "--help --bogus" prints the error with the usage to standard error
    // and returns 1.
    if (!ParseArgs(app, args, out, error)) {
        std::fprintf(stderr, "%s: %s\n%s", app.name.c_str(), error.c_str(), UsageText(app).c_str());
        return 1;
    }
    if (out.help) {
        std::fputs(UsageText(app).c_str(), stdout);
        return 0;
    }
    return std::nullopt;
}

// The first source that applies wins, and a variable that is set but empty counts as unset. An
// empty result is the failure signal; `error` then says why.
std::string ResolveDataDir(const std::string& explicitDir, const std::string& appFolder,
                           std::string& error) {
    fs::path dir;
    if (!explicitDir.empty()) {
        dir = explicitDir;
    } else if (appFolder.empty()) {
        error = "no data folder given";
        return {};
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        dir = fs::path(xdg) / appFolder;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        dir = fs::path(home) / ".local" / "share" / appFolder;
    } else {
        error = "no data folder: neither --data-dir, XDG_DATA_HOME nor HOME is set";
        return {};
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    // The bool returned by create_directories is no use here, as it is false for a folder that was
    // already there. The error code and the folder's presence decide instead.
    if (ec || !fs::is_directory(dir)) {
        error = "cannot create the data folder '" + dir.string() + "': " + ec.message();
        return {};
    }
    return dir.string();
}

// Checks and converts the whole script before a frame runs, so a typo in its last line stops the
// run at the start rather than hours in. Events are appended to `out`, and those read before a bad
// line remain there after a false result.
bool LoadScriptedInput(const std::string& path, std::vector<ScriptedInput>& out,
                       std::string& error) {
    std::string text;
    if (!ReadInputFile(path, text, error)) return false;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cutting at '#' leaves a pure comment line empty, and the read of the frame number below
        // then skips it. lineNo has already counted it, so messages match the file.
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream ss(line);
        std::string frameText, cmd;
        if (!(ss >> frameText)) continue;
        // Returns false so that a caller can set the message and leave in one statement.
        auto fail = [&](const std::string& why) {
            error = path + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        ScriptedInput e;
        e.line = line;
        if (!ParseNumber(frameText, e.frame) || e.frame < 1 || e.frame > kMaxFrames)
            return fail("a line starts with a frame number from 1 to " +
                        std::to_string(kMaxFrames));
        if (!(ss >> cmd)) return fail("missing command after the frame number");
        if (cmd == "down" || cmd == "drag" || cmd == "up") {
            int id;
            float x, y;
            if (!(ss >> id >> x >> y)) return fail(cmd + " takes: pointer-id x y");
            if (!WithinPixels(x) || !WithinPixels(y))
                return fail(cmd + ": x and y are pixels within +-100000");
            const PointerPhase ph = cmd == "down"   ? PointerPhase::Down
                                    : cmd == "drag" ? PointerPhase::Drag
                                                    : PointerPhase::Up;
            // Captures by value, because the closure runs during the frame loop, long after these
            // locals are gone.
            e.apply = [=] {
                Input::PushPointer({id, ph, {x, y}});
                // Pointer 0 doubles as the mouse: button 0 is held from down through drag and let
                // go on up.
                if (id == 0) Input::SetMouseButton(0, ph != PointerPhase::Up);
            };
        } else if (cmd == "finger") {
            // A touch-screen finger: numbered by the script, given its pointer id the
            // way the window gives a real finger one.
            std::string numberText, state, xText, yText;
            // The fields are read as text and go through ParseNumber. Streaming "1.5" straight
            // into an integer would take the 1 and leave ".5" to be read as the next field.
            int64_t finger = 0;
            float x = 0, y = 0;
            if (!(ss >> numberText >> state >> xText >> yText) ||
                (state != "down" && state != "move" && state != "up"))
                return fail("finger takes: N down|move|up x y");
            if (!ParseNumber(numberText, finger) || finger < 0 || finger > kMaxScriptFinger)
                return fail("finger takes a finger number 0.." + std::to_string(kMaxScriptFinger));
            if (!ParseNumber(xText, x) || !ParseNumber(yText, y) || !std::isfinite(x) ||
                !std::isfinite(y))
                return fail("finger takes a position in pixels: x y");
            if (!WithinPixels(x) || !WithinPixels(y))
                return fail("finger: x and y are pixels within +-100000");
            const PointerPhase ph = state == "down"   ? PointerPhase::Down
                                    : state == "move" ? PointerPhase::Drag
                                                      : PointerPhase::Up;
            e.apply = [=] { Input::PushFinger(finger, ph, {x, y}); };
        } else if (cmd == "key") {
            std::string name, state;
            if (!(ss >> name >> state) || (state != "down" && state != "up"))
                return fail("key takes: NAME down|up");
            // Names are resolved while loading, so a misspelt key is reported with its line number
            // instead of being missed during the run.
            const auto k = FromString<Key>(name);
            if (!k) return fail("unknown key '" + name + "'");
            const bool d = state == "down";
            // The init-capture unwraps the optional, leaving the closure with a plain key.
            e.apply = [=, k = *k] { Input::SetKey(k, d); };
        } else if (cmd == "pad") {
            std::string name, state;
            if (!(ss >> name >> state) || (state != "down" && state != "up"))
                return fail("pad takes: BUTTON down|up");
            const auto b = FromString<PadButton>(name);
            if (!b) return fail("unknown gamepad button '" + name + "'");
            const bool d = state == "down";
            e.apply = [=, b = *b] { Input::SetPadButton(b, d); };
        } else if (cmd == "focus") {
            std::string state;
            if (!(ss >> state) || (state != "lost" && state != "gained"))
                return fail("focus takes: lost|gained");
            const bool gained = state == "gained";
            e.apply = [=] { Input::SetFocus(gained); };
        } else if (cmd == "stick") {
            float x, y;
            // Written as "not within" so that a NaN, for which each comparison is false, is
            // refused too.
            if (!(ss >> x >> y) || !(std::abs(x) <= 1) || !(std::abs(y) <= 1))
                return fail("stick takes: x y (each -1..1)");
            e.apply = [=] { Input::SetGamepad(true, {x, y}); };
        } else if (cmd == "scroll") {
            float s;
            if (!(ss >> s) || !(std::abs(s) <= kMaxScrollSteps))
                return fail("scroll takes: steps (-1000..1000)");
            e.apply = [=] { Input::AddScroll(s); };
        } else if (cmd == "mouse") {
            float x, y;
            if (!(ss >> x >> y)) return fail("mouse takes: x y");
            if (!WithinPixels(x) || !WithinPixels(y))
                return fail("mouse: x and y are pixels within +-100000");
            e.apply = [=] { Input::SetMousePosition({x, y}); };
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        out.push_back(std::move(e));
    }
    // feedScript walks forward and stops at the first event that isn't due, so the list must be
    // ordered by frame. The sort is stable to keep file order within a frame: lines for frames 30,
    // 10, 10 run as first 10, second 10, 30, and a down stays ahead of its up.
    std::stable_sort(out.begin(), out.end(), [](const ScriptedInput& a, const ScriptedInput& b) {
        return a.frame < b.frame;
    });
    return true;
}

namespace {
using Clock = std::chrono::steady_clock;

// Saves the last frame when asked to; a failed screenshot fails the run.
bool TakeScreenshot(const AppArgs& args) {
    // No screenshot asked for counts as success, so callers need no test of their own.
    if (args.screenshot.empty()) return true;
    std::string error;
    if (!SaveScreenshot(args.screenshot, error)) return false;
    Log::Info("Screenshot written to {}", args.screenshot);
    return true;
}
}  // namespace

int RunApp(const AppConfig& app, const AppArgs& argsIn, const AppHooks& hooks) {
#ifdef __EMSCRIPTEN__
    return RunAppInBrowser(app, argsIn, hooks);
#endif
    // A copy, because the data folder and the frame count are filled in below; the start hook gets
    // the completed values.
    AppArgs args = argsIn;
    std::string error;
    const std::string dataDir = ResolveDataDir(args.dataDir, app.dataFolder, error);
    if (dataDir.empty()) {
        Log::Error("{}", error);
        return 1;
    }
    args.dataDir = dataDir;
    // An unwritable log file costs only the file: the run goes on with a warning.
    if (!app.logFile.empty() && !Log::OpenFile((fs::path(dataDir) / app.logFile).string()))
        Log::Warning("The log file in '{}' cannot be written; logging to standard error only",
                     dataDir);

    std::vector<ScriptedInput> script;
    if (!args.inputFile.empty() && !LoadScriptedInput(args.inputFile, script, error)) {
        Log::Error("{}", error);
        // This early return must close the log itself, as it leaves before the close at the end.
        Log::CloseFile();
        return 1;
    }
    // Headless there is no window whose closing could end the run, and the loop's test `frame <=
    // args.frames` would run no frame at all with -1.
    if (args.headless && args.frames < 0) args.frames = 600;
    // Headless frames step a fixed time, faster or slower than the clock, so no
    // one is to hear them: the sound is mixed on SDL's silent device (sounds
    // still play and end on time) rather than a sound card that may not be
    // there. SDL_AUDIODRIVER set by the caller still chooses.
    if (args.headless) ::setenv("SDL_AUDIODRIVER", "dummy", 0);

    RuntimeDef def;
    def.headless = args.headless;
    def.seed = args.seed;
    int code = 0;
    {
        // Declared first in this block and so destroyed last: the offscreen context and the window
        // go before the runtime, and all three are gone before the finish hook is called.
        Runtime rt(def);
        // The requested size holds for headless runs. A window replaces it below with its drawable
        // size, which can differ from the request on high-density displays.
        Input::SetScreenSize({static_cast<float>(args.width), static_cast<float>(args.height)});

        // The graphics come up before the game so that its first frame can draw.
        std::unique_ptr<Window> window;
        std::unique_ptr<GpuContext> offscreen;
        GpuFailure failure = GpuFailure::None;
        std::optional<GlVersion> level;
        // Settled before a window or context is made, so a level that is refused ends the run with
        // code 1, even a headless run that draws nothing.
        if (!RequestedGlLevel(args.gl, level, error)) {
            Log::Error("{}", error);
            code = 1;
        } else if (!args.headless) {
            WindowDef wd;
            wd.title = app.windowTitle;
            wd.width = args.width;
            wd.height = args.height;
            wd.level = level;
            window = Window::Create(wd, error, &failure);
            if (!window) {
                Log::Error("The game window cannot be opened: {}{}", error,
                           failure == GpuFailure::NoContext
                               ? " (run with --headless where there is no display)"
                               : "");
                code = ExitCodeFor(failure);
            } else {
                Input::SetScreenSize(window->drawableSize());
            }
        } else if (!args.screenshot.empty()) {
            // Headless, a GPU context is made only for a screenshot; other headless runs don't ask
            // for one and so need no graphics driver here.
            GpuContextDef gd;
            gd.width = args.width;
            gd.height = args.height;
            gd.level = level;
            offscreen = GpuContext::Create(gd, error, &failure);
            if (!offscreen) code = ExitCodeFor(failure);
        }

        // Skipped when the graphics failed. A missing hook counts as a successful start.
        if (code == 0 && hooks.start && !hooks.start(args, error)) {
            Log::Error("The game cannot start: {}", error);
            code = 1;
        }
        // The start may already have failed a step of its own (a scene it loaded).
        if (code == 0) code = Application::exitCode();
        // The start hook may already have asked to quit; then no frame runs and the code read
        // above stands.
        if (code == 0 && !Application::quitRequested()) {
            size_t next = 0;
            // Applies the events due by this frame. `next` only moves forward, so each event fires
            // at most once, and with events at 3, 3 and 5, frame 3 applies two and frame 4 none.
            auto feedScript = [&](int frame) {
                while (next < script.size() && script[next].frame <= frame) script[next++].apply();
            };
            // A null window means a headless run here, since a window that failed to open has set
            // a nonzero code.
            if (!window) {
                for (int frame = 1; frame <= args.frames; ++frame) {
                    // The order matters: the new input frame begins first, then the script adds
                    // its events, then the step sees them in the frame they were written for.
                    Input::NewFrame();
                    feedScript(frame);
                    rt.Step(args.dt);
                    if (Application::quitRequested()) break;
                    if (hooks.afterFrame && !hooks.afterFrame()) break;
                }
                code = Application::exitCode();
                // Runs after the loop however it ended, so a run that quit early with code 0 is
                // still saved; a nonzero code skips the screenshot.
                if (code == 0 && !TakeScreenshot(args)) code = 1;
            } else {
                auto last = Clock::now();
                // The header has no increment: `frame` rises at the bottom, so passes spent paused
                // use up neither the --frames budget nor the script's frame numbers.
                for (int frame = 1; args.frames < 0 || frame <= args.frames;) {
                    if (!window->PollEvents()) break;
                    if (window->paused()) {
                        // Frames are held while minimised or unfocused; the clock must not jump
                        // after.
                        window->WaitEvent(100);
                        last = Clock::now();
                        continue;
                    }
                    // Scripted events come after the window's own, which PollEvents has handled
                    // above.
                    feedScript(frame);
                    const auto now = Clock::now();
                    // A long stall (a debugger, a slow load) plays on as one tenth of a second.
                    const float dt =
                        std::min(0.1f, std::chrono::duration<float>(now - last).count());
                    last = now;
                    // Two equal clock readings would give a step of zero length; a sixtieth of a
                    // second stands in.
                    rt.Step(dt > 0 ? dt : 1.0f / 60);
                    // Leaves before Present, so the frame that asked to quit isn't shown.
                    if (Application::quitRequested()) {
                        code = Application::exitCode();
                        break;
                    }
                    // Without --frames the count is -1 and no frame counts as the last.
                    const bool lastFrame = args.frames >= 0 && frame == args.frames;
                    // Must come before Present: swapping buffers leaves the contents of the back
                    // buffer undefined.
                    if (lastFrame && !TakeScreenshot(args)) code = 1;
                    window->Present();
                    // Ends the run without touching `code`, so a failed screenshot still shows in
                    // the result.
                    if (hooks.afterFrame && !hooks.afterFrame()) break;
                    ++frame;
                    // Read anew after each frame, so a change of the target rate takes effect at
                    // once. The sleep is left out with vsync or a rate of 0 or less.
                    const int fps = Application::targetFrameRate();
                    if (!window->vsync() && fps > 0) {
                        // Counted from the time taken before the step, so the work is part of the
                        // frame: at 60 frames a second and 10 ms of work, about 6.7 ms remain. A
                        // time already past doesn't sleep.
                        const auto due = now + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(1.0 / fps));
                        std::this_thread::sleep_until(due);
                    }
                }
            }
        }
    }
    // After the runtime, so that what the scenes save while they are torn down
    // still reaches the game's stores.
    if (hooks.finish) hooks.finish();
    // Closed after the finish hook, so what the hook logs still reaches the file.
    Log::CloseFile();
    return code;
}

}  // namespace engine
