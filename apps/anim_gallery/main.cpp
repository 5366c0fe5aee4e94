// The animation gallery: every rig playing every clip, and the particle effects.
//   anim_gallery [--scene Mosaic|Lineup[:Clip]|TopDown[:Clip]|Effects] [app options]

#include <cstdio>
#include <string>
#include <vector>

#include "engine/platform/app.h"
#include "engine/serial/content.h"
#include "gallery.h"

int main(int argc, char** argv) {
    engine::AppConfig app;
    app.name = "anim_gallery";
    // The game's data folder, with a log of its own beside the game's.
    app.dataFolder = "zorelle";
    app.logFile = "anim_gallery.log";
    app.windowTitle = "Zorelle animation gallery";
    engine::AppArgs parsed;
    if (const std::optional<int> exit = engine::ParseCommandLine(app, argc, argv, parsed))
        return *exit;
    engine::AppHooks hooks;
    hooks.start = [](const engine::AppArgs& a, std::string& err) {
        if (!a.contentDir.empty()) engine::Content::SetRoot(a.contentDir);
        return gallery::Build(a.scene, err);
    };
    return engine::RunApp(app, parsed, hooks);
}
