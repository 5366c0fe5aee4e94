// Headless bot play through the shell: how many game seconds one wall-clock
// second simulates (the goal is 500 or more), over a fixed run of a few levels
// (the same attempts every time: fixed seed and frame time). The game boots
// once per run, so its start is part of the figure, as in a short soak.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tools/playbot/bot_session.h"

namespace {

namespace fs = std::filesystem;

void BM_HeadlessBotPlay(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Log::SetStderr(false);
    const fs::path dir = fs::temp_directory_path() / fmt::format("zorelle-bench-soak-{}", getpid());
    double gameSeconds = 0, wallSeconds = 0;
    int frames = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        playbot::SessionSettings s;
        s.dataDir = dir.string();
        s.seed = 3;
        s.bot.attempts = static_cast<int>(state.range(0));
        s.bot.attemptSeconds = 300;
        s.bot.hubEvery = 5;
        s.bot.reloadAfterTimeout = true;
        const playbot::SessionResult r = playbot::RunSession(s);
        if (!r.started) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        gameSeconds += r.report.gameSeconds;
        wallSeconds += r.report.wallSeconds;
        frames += r.report.frames;
    }
    fs::remove_all(dir);
    engine::Log::SetStderr(true);
    state.counters["game_s"] = gameSeconds;
    state.counters["game_s_per_s"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
    state.counters["frame_us"] = frames > 0 ? wallSeconds * 1e6 / frames : 0;
}
BENCHMARK(BM_HeadlessBotPlay)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
