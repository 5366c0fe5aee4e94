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
    std::vector<std::string> args(argv, argv + argc);
    engine::AppArgs parsed;
    std::string error;
    if (!engine::ParseArgs(app, args, parsed, error)) {
        std::fprintf(stderr, "anim_gallery: %s\n%s", error.c_str(), engine::UsageText(app).c_str());
        return 1;
    }
    if (parsed.help) {
        std::fputs(engine::UsageText(app).c_str(), stdout);
        return 0;
    }
    engine::AppHooks hooks;
    hooks.start = [](const engine::AppArgs& a, std::string& err) {
        if (!a.contentDir.empty()) engine::Content::SetRoot(a.contentDir);
        return gallery::Build(a.scene, err);
    };
    return engine::RunApp(app, parsed, hooks);
}
