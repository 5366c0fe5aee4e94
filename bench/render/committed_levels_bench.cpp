// Draw calls and state changes of each committed level as the game draws it:
// the level booted through the shell on the offscreen context at 1280 x 720,
// the player running under a turning stick for four seconds, so the camera
// trails it through rooms as in play.
//
//   draws          the scene's draw calls per frame (shadow and main passes),
//                  the most over the frames; budget <= 150
//   state_changes  material binds and vertex-array switches, the most over the frames
//   gl_draws       every draw call of the frame, the interface's included, the most
//   frame_ms       the whole frame step, median

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
#include "engine/platform/app.h"
#include "engine/platform/input.h"
#include "engine/render/renderer.h"
#include "game/shell/game_boot.h"
#include "game/world/game_script.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

void BM_CommittedLevelDraws(benchmark::State& state) {
    Log::SetStderr(false);
    const std::string scene = fmt::format("Level_{}", state.range(0));
    std::string error;
    auto ctx = GpuContext::Create({.width = 1280, .height = 720, .debugOutput = false}, error);
    if (!ctx) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("zorelle-bench-draws-{}", ::getpid());
    fs::remove_all(dir);
    int draws = 0, changes = 0, glDraws = 0;
    std::vector<double> ms;
    {
        Runtime rt;
        Input::SetScreenSize({1280, 720});
        AppArgs args;
        args.headless = true;
        args.dataDir = dir.string();
        args.scene = scene;
        if (!game::StartGame(args, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 600 && !game::GameScript::Instance; ++i) rt.Step(1.0f / 60);
        int frame = 0;
        for (auto _ : state) {
            Input::NewFrame();
            const float a = 0.01f * static_cast<float>(frame++);
            Input::SetGamepad(true, {std::cos(a), std::sin(a)});
            const auto t0 = std::chrono::steady_clock::now();
            rt.Step(1.0f / 60);
            GraphicsDevice::Finish();
            ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count());
            const RenderStats& s = RenderService::Get().lastFrame();
            draws = std::max(draws, s.drawCalls);
            changes = std::max(changes, s.stateChanges);
            glDraws = std::max(glDraws, GraphicsDevice::stats().drawCalls);
        }
    }
    game::FinishGame();
    fs::remove_all(dir);
    Log::SetStderr(true);
    std::sort(ms.begin(), ms.end());
    state.counters["draws"] = draws;
    state.counters["state_changes"] = changes;
    state.counters["gl_draws"] = glDraws;
    state.counters["frame_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
}
BENCHMARK(BM_CommittedLevelDraws)
    ->DenseRange(1, 5)
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
