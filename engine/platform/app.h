#pragma once
// The app loop: parses the command line, prepares the data folder and the log,
// runs frames headless (fixed frame time, deterministic; sound goes to SDL's
// silent device unless SDL_AUDIODRIVER says otherwise) or in a window (real
// time, paced to the target frame rate), and feeds scripted input.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// A command-line option of the app's own, taken beside the engine's.
struct AppOption {
    std::string name;       // as typed, "--name"; must not be one of the engine's options
    std::string valueName;  // the value's name in the usage text ("N"); empty: a flag
    std::string help;       // one line for the usage text
    // Takes the option's value (empty for a flag) when it appears on the
    // command line; false with `error` set rejects it. Required.
    std::function<bool(const std::string& value, std::string& error)> take;
};

// Who the app is and what it adds to the command line. The app's entry point
// fills it in; the engine names no app of its own.
struct AppConfig {
    std::string name;         // the program's name in the usage text ("mygame")
    std::string dataFolder;   // the data folder's name in the user's data folder (ResolveDataDir)
    std::string logFile;      // the log file's name in the data folder; empty: no log file
    std::string windowTitle;  // the window's title
    std::vector<AppOption> options;  // the app's own options, in usage order; may be empty
};

struct AppArgs {
    bool headless = false;
    int frames = -1;          // -1: until the window closes (headless: 600)
    float dt = 1.0f / 60.0f;  // [Units: s] headless frame time
    uint64_t seed = 1;
    std::string dataDir;     // resolved data folder (see ResolveDataDir)
    std::string contentDir;  // content folder
    std::string scene;       // --scene NAME, may be empty
    std::string inputFile;   // --input FILE, may be empty
    std::string screenshot;  // --screenshot FILE, may be empty
    int width = 1280, height = 720;
    // --gl LEVEL: the GL level to draw with (engine/gpu/gl_features.h); empty
    // takes $ZR_GL, else the driver's.
    std::string gl;
    bool help = false;
};

// Parses the command line (argv[0] is the program) into `out`, handing the
// app's own options to their `take`; returns false with `error` set on an
// unknown option, a missing or bad value, or an option the app rejects.
bool ParseArgs(const AppConfig& app, const std::vector<std::string>& argv, AppArgs& out,
               std::string& error);
// The usage line and one line per option, the engine's and then the app's.
std::string UsageText(const AppConfig& app);
// What every program's main does with its command line: parses it into `out`
// and returns nothing to go on; after a bad command line (printed with the
// usage to standard error) returns the exit code 1, after --help (the usage on
// standard output) 0.
std::optional<int> ParseCommandLine(const AppConfig& app, int argc, char** argv, AppArgs& out);

// The data folder: `explicitDir` when given, else $XDG_DATA_HOME/`appFolder`,
// else ~/.local/share/`appFolder` (an empty `appFolder` allows only
// `explicitDir`). Creates it; empty with `error` set when it cannot.
std::string ResolveDataDir(const std::string& explicitDir, const std::string& appFolder,
                           std::string& error);

// One scripted input event, applied before the frame of its number (1-based).
struct ScriptedInput {
    int frame = 0;
    std::string line;  // the command, for error messages and replays
    std::function<void()> apply;
};
// Reads a scripted input file (format in the README); false with `error` naming the line.
bool LoadScriptedInput(const std::string& path, std::vector<ScriptedInput>& out,
                       std::string& error);

struct AppHooks {
    // Called once the runtime exists and before the first frame: register types,
    // install content, load the first scene. Returns false (with a message) to abort.
    std::function<bool(const AppArgs&, std::string& error)> start;
    // Called after each frame; returning false ends the run early (exit code 0).
    std::function<bool()> afterFrame;
    // Called after the last frame, once the runtime and its scenes are destroyed.
    std::function<void()> finish;
};

// Runs the app: resolves its data folder, writes its log file there, opens its
// window (or runs headless) and steps the frames. Returns the process exit code
// (0 when the run completed, 1 when the game could not start, 2 when the
// graphics driver is too old).
int RunApp(const AppConfig& app, const AppArgs& args, const AppHooks& hooks);

}  // namespace engine
