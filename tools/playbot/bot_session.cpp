#include "tools/playbot/bot_session.h"

#include "engine/core/runtime.h"
#include "engine/platform/app.h"
#include "engine/platform/input.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"

namespace playbot {

SessionResult RunSession(const SessionSettings& settings) {
    SessionResult result;
    engine::AppArgs args;
    args.headless = true;
    args.dt = settings.dt;
    args.seed = settings.seed;
    args.scene = settings.scene;
    args.dataDir = engine::ResolveDataDir(settings.dataDir, "", result.error);
    if (args.dataDir.empty()) return result;

    BotSettings botSettings = settings.bot;
    botSettings.seed = settings.seed;
    const int frames =
        settings.maxFrames >= 0 ? settings.maxFrames : FramesFor(botSettings, settings.dt);
    {
        engine::RuntimeDef def;
        def.headless = true;
        def.seed = settings.seed;
        engine::Runtime rt(def);
        engine::Input::SetScreenSize(
            {static_cast<float>(args.width), static_cast<float>(args.height)});
        // The saved record is read from the store that StartGame opens, not from
        // an earlier session's (or a caller's own) store.
        game::SLS::Unload();
        if (!game::StartGame(args, result.error)) {
            game::FinishGame();
            return result;
        }
        result.started = true;
        PlayBot bot(botSettings);
        bot.Attach();
        for (int frame = 0; frame < frames && !bot.Done(); ++frame) {
            engine::Input::NewFrame();
            rt.Step(settings.dt);
            if (settings.afterFrame) settings.afterFrame(bot);
        }
        if (!bot.Done()) bot.Abort("the session's frames ran out");
        if (settings.beforeShutdown) settings.beforeShutdown();
        bot.Detach();
        result.report = bot.Report();
    }
    game::FinishGame();
    // The store the record wrote to is closed: whatever runs next in this
    // process reads its own.
    game::SLS::Unload();
    return result;
}

}  // namespace playbot
