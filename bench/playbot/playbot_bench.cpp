// The playtest bot's own cost: one whole attempt at a committed level per
// style, headless as the game runs it (RunSession), with the time the bot
// spends reading the level and planning its stick set against the rest of
// the frame.
//
// Budget: the bot's planning <= 30 % of a headless frame without it
// (counter plan_share, mean over the attempt's frames of play); plan_us and
// frame_us are the bot's planning and the whole frame, per frame of play, and
// game_us the frame without the bot's planning.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tools/playbot/bot_session.h"
#include "tools/playbot/play_bot.h"

namespace {

namespace fs = std::filesystem;

void BotFrame(benchmark::State& state, const char* level, playbot::BotStyle style) {
    engine::Log::SetStderr(false);
    double plan = 0, frames = 0, wall = 0;
    int wins = 0, attempts = 0;
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() /
                             fmt::format("zr_bench_playbot_{}_{}", ToString(style), ::getpid());
        fs::remove_all(dir);
        playbot::SessionSettings s;
        s.dataDir = dir.string();
        s.scene = level;
        s.seed = 7;
        s.bot.attempts = 1;
        s.bot.finishLastEndScreen = false;
        s.bot.pilot = playbot::PilotFor(style);
        // The frames of play only: those on which the bot planned. The bot's
        // figures are taken after each frame, the last one standing.
        using Clock = std::chrono::steady_clock;
        Clock::time_point last = Clock::now();
        int seenFrames = 0, botFrames = 0;
        double playWall = 0, botPlan = 0;
        s.afterFrame = [&](const playbot::PlayBot& bot) {
            const Clock::time_point t = Clock::now();
            if (bot.PlanFrames() > seenFrames)
                playWall += std::chrono::duration<double>(t - last).count();
            seenFrames = bot.PlanFrames();
            last = t;
            botPlan = bot.PlanSeconds();
            botFrames = bot.PlanFrames();
        };
        const playbot::SessionResult r = playbot::RunSession(s);
        fs::remove_all(dir);
        if (!r.started) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        plan += botPlan;
        wall += playWall;
        frames += botFrames;
        wins += r.report.Wins();
        attempts += static_cast<int>(r.report.attempts.size());
    }
    const double n = std::max(frames, 1.0);
    state.counters["plan_us"] = plan / n * 1e6;
    state.counters["frame_us"] = wall / n * 1e6;
    state.counters["game_us"] = (wall - plan) / n * 1e6;
    state.counters["plan_share"] = wall > plan ? plan / (wall - plan) : 0;
    state.counters["frames"] = frames / std::max<double>(state.iterations(), 1);
    state.counters["wins"] = static_cast<double>(wins) / std::max(attempts, 1);
}

}  // namespace

BENCHMARK_CAPTURE(BotFrame, Level_3_careful, "Level_3", playbot::BotStyle::Careful)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BotFrame, Level_3_chase, "Level_3", playbot::BotStyle::Chase)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BotFrame, Level_3_coins, "Level_3", playbot::BotStyle::Coins)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BotFrame, Level_5_chase, "Level_5", playbot::BotStyle::Chase)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
