// The fog-of-war test bench: a unit that walks where the pointer clicks, a
// top-down camera that zooms with the wheel and scrolls at the screen borders,
// and buttons that place vision sources, walls and enemies.
//   fog_test [app options]   (--scene is not used: the bench is one scene)

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/fog_test/bench_scene.h"
#include "engine/platform/app.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"

int main(int argc, char** argv) {
    engine::AppConfig app;
    app.name = "fog_test";
    // The game's data folder, with a log of its own beside the game's.
    app.dataFolder = "zorelle";
    app.logFile = "fog_test.log";
    app.windowTitle = "Zorelle fog of war test bench";
    engine::AppArgs parsed;
    if (const std::optional<int> exit = engine::ParseCommandLine(app, argc, argv, parsed))
        return *exit;
    engine::AppHooks hooks;
    hooks.start = [](const engine::AppArgs& a, std::string& err) {
        if (!a.contentDir.empty()) engine::Content::SetRoot(a.contentDir);
        if (!std::filesystem::is_directory(engine::Content::root())) {
            err = "the content folder '" + engine::Content::root() + "' does not exist";
            return false;
        }
        if (!a.scene.empty() && a.scene != fog_test::kFogTestSceneName) {
            err = "the fog test bench has one scene, " + std::string(fog_test::kFogTestSceneName);
            return false;
        }
        fog_test::RegisterBenchTypes();
        // The layer table (ground, walls, fog) comes with the content scenes.
        engine::serial::InstallContentScenes();
        auto loaded = engine::SceneManager::LoadScene(fog_test::kFogTestSceneName);
        if (!loaded) err = loaded.error;
        return static_cast<bool>(loaded);
    };
    return engine::RunApp(app, parsed, hooks);
}
