#pragma once
// The app loop: parses the command line, prepares the data folder and the log,
// runs frames headless (fixed frame time, deterministic) or in a window (real
// time, paced to the target frame rate), and feeds scripted input.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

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
    bool bot = false;        // --bot: the game plays itself
    int width = 1280, height = 720;
    bool help = false;
};

// Parses the command line; returns false with `error` set on a bad argument.
bool ParseArgs(const std::vector<std::string>& argv, AppArgs& out, std::string& error);
std::string UsageText(const std::string& program);

// The data folder: `explicitDir` when given, else $XDG_DATA_HOME/zorelle, else
// ~/.local/share/zorelle. Creates it; empty with `error` set when it cannot.
std::string ResolveDataDir(const std::string& explicitDir, std::string& error);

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

// Runs the app; returns the process exit code (0 when the run completed,
// 1 when the game could not start, 2 when the graphics driver is too old).
int RunApp(const AppArgs& args, const AppHooks& hooks);

}  // namespace engine
