// Per-frame cost of active tweens: position tweens on root objects and on children
// (a world position under a moved parent goes through the parent's matrix), against
// the same scene with no tween as the reference.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

using namespace engine;

namespace {

enum class Setup { NoTween, RootMove, ChildMove, LocalMove };

// `count` movers; with children, each under its own parent that sits off the origin.
std::vector<GameObject*> Populate(int count, bool children) {
    Scene* s = SceneManager::CreateScene("Bench");
    std::vector<GameObject*> movers;
    movers.reserve(count);
    for (int i = 0; i < count; ++i) {
        GameObject* o = s->CreateObject("Mover");
        if (children) {
            o->transform().SetPosition({float(i), 1, 2});
            o->transform().SetEulerAngles({0, 30, 0});
            o = o->CreateChild("Child");
        }
        movers.push_back(o);
    }
    return movers;
}

void Run(benchmark::State& state, Setup setup) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    auto movers = Populate(n, setup == Setup::ChildMove);
    for (int i = 0; i < n; ++i) {
        Transform& t = movers[i]->transform();
        const Vec3 to{float(i % 17), 3, -2};
        // Yoyo forever so every tween stays active for the whole run.
        if (setup == Setup::RootMove || setup == Setup::ChildMove)
            tween::Move(t, to, 2.0f + 0.001f * float(i)).SetLoops(-1, LoopType::Yoyo);
        else if (setup == Setup::LocalMove)
            tween::MoveLocal(t, to, 2.0f + 0.001f * float(i)).SetLoops(-1, LoopType::Yoyo);
    }
    rt.Step(0.02f);
    for (auto _ : state) rt.Step(1.0f / 60);
    if (setup != Setup::NoTween && rt.GetService<TweenManager>().ActiveCount() != n)
        state.SkipWithError("tweens ended during the run");
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

void BM_FrameNoTween(benchmark::State& state) {
    Run(state, Setup::NoTween);
}
void BM_FrameMoveTweens(benchmark::State& state) {
    Run(state, Setup::RootMove);
}
void BM_FrameMoveLocalTweens(benchmark::State& state) {
    Run(state, Setup::LocalMove);
}
void BM_FrameMoveTweensOfChildren(benchmark::State& state) {
    Run(state, Setup::ChildMove);
}

BENCHMARK(BM_FrameNoTween)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMoveTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMoveLocalTweens)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameMoveTweensOfChildren)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
