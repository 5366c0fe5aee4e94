// The game's entry point: who the app is, the command line in, the exit code
// out. With --bot the playtest bot plays through the app's own frames and its
// report goes to standard output as one JSON line when the run ends;
// --bot-style picks how it plays.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/app.h"
#include "engine/ui/canvas.h"
#include "game/shell/game_boot.h"
#include "game/ui/fps_switch.h"
#include "tools/playbot/play_bot.h"

namespace {
// "L,T,R,B": four whole pixel counts.
bool ParseSafeArea(const std::string& value, engine::ui::SafeAreaInsets& out) {
    int v[4];
    char tail = 0;
    // The trailing %c detects leftover text: "0,88,0,40" converts four items and passes,
    // "0,88,0,40x" converts five and "0,88,0" three, so both are refused.
    if (std::sscanf(value.c_str(), "%d,%d,%d,%d%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4)
        return false;
    for (const int x : v)
        if (x < 0 || x > 4096) return false;
    // Written only once all four values have passed, so a refused string leaves the caller's
    // insets as they were.
    out = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
           static_cast<float>(v[3])};
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    // The option callbacks and the hooks below capture main's locals by reference, so these must
    // live until RunApp returns.
    bool botPlays = false;
    playbot::BotStyle botStyle = playbot::BotStyle::Careful;
    engine::AppConfig app;
    app.name = "zorelle";
    app.dataFolder = "zorelle";
    app.logFile = "zorelle.log";
    app.windowTitle = "Zorelle";
    app.options.push_back(
        {.name = "--bot",
         .help = "the playtest bot plays; its report goes to standard output as one JSON line",
         .take = [&](const std::string&, std::string&) { return botPlays = true; }});
    app.options.push_back(
        {.name = "--bot-style",
         .valueName = "STYLE",
         .help = "how the bot plays: careful (unseen, the default), chase (seen, flees and jams "
                 "doors) or coins (every coin, three stars)",
         .take = [&](const std::string& value, std::string& err) {
             // The style is only stored here; it takes effect when the bot's settings are filled
             // in after parsing, so --bot and --bot-style can come in either order.
             if (playbot::ParseBotStyle(value, botStyle)) return true;
             err = "takes careful, chase or coins, not '" + value + "'";
             return false;
         }});
    app.options.push_back(
        {.name = "--safe-area",
         .valueName = "L,T,R,B",
         .help = "screen edges the interface keeps clear of, in pixels (a phone's notch), e.g. "
                 "0,88,0,40",
         .take = [](const std::string& value, std::string& err) {
             engine::ui::SafeAreaInsets insets;
             if (!ParseSafeArea(value, insets)) {
                 err = "takes four pixel counts L,T,R,B, each 0 to 4096, not '" + value + "'";
                 return false;
             }
             // Applied during parsing, before the start hook runs.
             engine::ui::Canvas::SetSafeAreaInsets(insets);
             return true;
         }});
    app.options.push_back({.name = "--fps",
                           .help = "shows the frame-rate display from the start (F3 steps it)",
                           .take = [](const std::string&, std::string&) {
                               game::FPSSwitch::ShowAtStart(true);
                               return true;
                           }});

    engine::AppArgs parsed;
    // A value means the process ends now with that exit code; an empty optional means carry on.
    if (const std::optional<int> exit = engine::ParseCommandLine(app, argc, argv, parsed))
        return *exit;

    // Stays null unless the start hook creates it, and the later hooks take null to mean that no
    // bot is playing.
    std::unique_ptr<playbot::PlayBot> bot;
    playbot::BotSettings botSettings;
    botSettings.seed = parsed.seed;
    botSettings.pilot = playbot::PilotFor(botStyle);
    // Text that is not a number makes strtof return 0.
    if (const char* trace = std::getenv("ZR_BOT_TRACE"))
        botSettings.traceSeconds = std::strtof(trace, nullptr);
    // Without --frames the bot's run lasts until its attempt ends (or times out).
    if (botPlays && parsed.frames < 0) parsed.frames = playbot::FramesFor(botSettings, parsed.dt);

    engine::AppHooks hooks;
    hooks.start = [&](const engine::AppArgs& a, std::string& err) {
        // The game has to be up before the bot attaches; a failed start returns first and leaves
        // the bot null.
        if (!game::StartGame(a, err)) return false;
        if (botPlays) {
            bot = std::make_unique<playbot::PlayBot>(botSettings);
            bot->Attach();
        }
        return true;
    };
    // False ends the run. Without a bot this is true after every frame, so only a finished bot
    // stops the app from here.
    hooks.afterFrame = [&] { return !bot || !bot->Done(); };
    hooks.finish = [&] {
        game::FinishGame();
        if (!bot) return;
        // Abort comes before Report, so that the reason for a cut-off attempt is given to the bot
        // before its report is read.
        if (!bot->Done())
            bot->Abort("the run ended after " + std::to_string(parsed.frames) +
                       " frames (--frames)");
        bot->Detach();
        std::printf("%s\n", playbot::ToJson(bot->Report()).c_str());
        // On a pipe stdout is usually block-buffered; the flush hands the line to the reader
        // without waiting for the process to exit.
        std::fflush(stdout);
    };
    return engine::RunApp(app, parsed, hooks);
}
