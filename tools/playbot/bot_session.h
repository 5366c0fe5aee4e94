#pragma once
// A whole headless game played by the bot inside the calling process, booted
// the way the app boots it (game::StartGame over a data folder with the real
// preference store and analytics outboxes) and stepped with a fixed frame
// time, for tests, soak runs and benchmarks. One session at a time; it makes
// and destroys its own engine::Runtime.

#include <cstdint>
#include <functional>
#include <string>

#include "tools/playbot/bot_report.h"
#include "tools/playbot/play_bot.h"

namespace playbot {

struct SessionSettings {
    std::string dataDir;  // required: the data folder (created when missing)
    std::string scene;    // "Level_3" (or "Hub") under the shell; empty: the saved level
    uint64_t seed = 1;
    float dt = 1.0f / 60.0f;  // [Units: s] [Limit: > 0] the fixed frame time
    // Frames at most; -1: as many as the attempts can use (their time limit and
    // the end screens), at least.
    int maxFrames = -1;
    BotSettings bot;
    // Called after every frame with the bot as it stands (its attempts so far),
    // e.g. to sample the process's memory as the levels go by. May be empty.
    std::function<void(const PlayBot&)> afterFrame;
    // Called with the game still running once the bot is done (or the frames
    // ran out): the place to look at the scenes before they are torn down.
    std::function<void()> beforeShutdown;
};

struct SessionResult {
    bool started = false;  // false: the game could not start (`error` says why)
    std::string error;
    RunReport report;
};

SessionResult RunSession(const SessionSettings& settings);

}  // namespace playbot
