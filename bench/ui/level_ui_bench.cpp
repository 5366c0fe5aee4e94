// Cost of a level frame's interface layout on an upright phone (1080 x 2340):
// the committed Level_1 under the shell, played by its own frames; each
// measured layout takes what the frame before moved (the coin counter, the
// mini-map, tweens) through every canvas of the shell and the level. Budget:
// 0.2 ms a frame.
// BM_LevelUiLayout: the frame's layout as the interface pass does it.
// BM_LevelUiTurn: the worst case, the phone turned every frame (every element
// with a portrait layout switches and every rectangle is laid out anew).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_renderer.h"
#include "game/save/sdata.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_ui.h"
#include "game/world/game_script.h"
#include "tests/harness/committed_level.h"

namespace {

constexpr float kFrame = 1.0f / 60;
constexpr engine::Vec2 kPhone{1080, 2340};

class PhoneLevel {
  public:
    PhoneLevel() {
        harness::PrepareCommittedLevel(store_, "Level_1");
        rt_ = std::make_unique<engine::Runtime>();
        engine::Input::SetScreenSize(kPhone);
        engine::ui::UiRenderer::SetEnabled(false);
        ok_ = static_cast<bool>(engine::SceneManager::LoadScene("Shell"));
        rt_->Run(30, kFrame);
        auto* hud = engine::FindObjectOfType<game::GameUI>();
        ok_ = ok_ && game::GameScript::Instance && hud;
        if (ok_ && hud->play) hud->play->onClick.Invoke();
        rt_->Run(30, kFrame);
    }
    ~PhoneLevel() {
        engine::ui::UiRenderer::SetEnabled(true);
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
    }
    bool ok() const { return ok_; }
    void Step() { rt_->Step(kFrame); }

  private:
    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
    bool ok_ = false;
};

void Run(benchmark::State& state, bool turn) {
    PhoneLevel level;
    if (!level.ok()) {
        state.SkipWithError("Level_1 does not load under the shell");
        return;
    }
    std::vector<double> ms;
    bool portrait = true;
    for (auto _ : state) {
        state.PauseTiming();
        level.Step();
        if (turn) {
            portrait = !portrait;
            engine::Input::SetScreenSize(portrait ? kPhone : engine::Vec2(kPhone.y, kPhone.x));
        }
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        engine::ui::Canvas::LayOutAll();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[ms.size() * 95 / 100];
    state.counters["budget_ms"] = 0.2;
    engine::Input::SetScreenSize(kPhone);
}

void BM_LevelUiLayout(benchmark::State& state) {
    Run(state, false);
}
void BM_LevelUiTurn(benchmark::State& state) {
    Run(state, true);
}

}  // namespace

BENCHMARK(BM_LevelUiLayout)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_LevelUiTurn)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK_MAIN();
