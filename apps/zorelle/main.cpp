// The game's entry point: the command line in, the exit code out.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "game/shell/game_boot.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    engine::AppArgs parsed;
    std::string error;
    if (!engine::ParseArgs(args, parsed, error)) {
        std::fprintf(stderr, "zorelle: %s\n%s", error.c_str(),
                     engine::UsageText("zorelle").c_str());
        return 1;
    }
    if (parsed.help) {
        std::fputs(engine::UsageText("zorelle").c_str(), stdout);
        return 0;
    }
    engine::AppHooks hooks;
    hooks.start = [](const engine::AppArgs& a, std::string& err) {
        return game::StartGame(a, err);
    };
    hooks.finish = [] { game::FinishGame(); };
    return engine::RunApp(parsed, hooks);
}
