// A headless frame of a real level with everything running, and a level switch
// from the fade's midpoint to the new level's first frame. Frame times are
// reported as medians over many frames, as a player feels them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"
#include "game/world/game_script.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60;

struct Game {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "zorelle-bench-level";
    std::unique_ptr<engine::Runtime> rt;

    explicit Game(const char* scene) {
        engine::Log::SetStderr(false);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        rt = std::make_unique<engine::Runtime>();
        engine::AppArgs args;
        args.headless = true;
        args.dataDir = dir.string();
        args.scene = scene;
        std::string error;
        if (!game::StartGame(args, error)) throw std::runtime_error(error);
        while (!game::GameScript::Instance) rt->Step(kDt);
    }
    ~Game() {
        rt.reset();
        game::FinishGame();
        std::filesystem::remove_all(dir);
        engine::Log::SetStderr(true);
    }
    // One frame with the stick held in a slowly turning direction, so the player
    // runs, Zorelle follows and the camera and HUD keep up.
    void Frame(int i) {
        engine::Input::NewFrame();
        const float a = 0.002f * static_cast<float>(i);
        engine::Input::SetGamepad(true, {std::cos(a), std::sin(a)});
        rt->Step(kDt);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Level1Frame(benchmark::State& state) {
    Game game("Level_1");
    int i = 0;
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game.Frame(i++);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["median_us"] = Median(us);
}
BENCHMARK(BM_Level1Frame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

// The largest committed level in steady play: ten seconds in, so the first
// frames' set-up is behind, then a minute of frames.
void BM_Level5Frame(benchmark::State& state) {
    Game game("Level_5");
    int i = 0;
    for (; i < 600; ++i) game.Frame(i);
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        game.Frame(i++);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    state.counters["median_us"] = Median(us);
}
BENCHMARK(BM_Level5Frame)->Iterations(3600)->Unit(benchmark::kMicrosecond);

void BM_LevelSwitch(benchmark::State& state) {
    Game game("Level_1");
    std::vector<double> ms;
    int level = 1;
    for (auto _ : state) {
        level = level % 5 + 1;
        // The midpoint of the fade: the shell unloads the level and requests the next.
        const auto t0 = Clock::now();
        game::SceneLoader::LoadLevel(level, false);
        game.rt->Step(kDt);  // activation, creation and first-frame steps
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        state.PauseTiming();
        game.rt->Run(5, kDt);
        state.ResumeTiming();
    }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_LevelSwitch)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
