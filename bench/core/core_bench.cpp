// Per-frame cost of the core: empty updates at two sizes (their ratio shows
// whether the cost grows linearly) and routines that wait one frame.

#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

using namespace engine;

namespace {

struct Empty : Component {
    void Update() override { benchmark::ClobberMemory(); }
};

struct Waiter : Component {
    Routine Loop() {
        for (;;) co_await NextFrame{};
    }
    void Start() override { StartRoutine(Loop()); }
};

template <class T>
void Populate(int count) {
    Scene* s = SceneManager::CreateScene("Bench");
    // Ten components an object, as a level's characters carry several each.
    for (int i = 0; i < count / 10; ++i) {
        GameObject* o = s->CreateObject("O");
        for (int k = 0; k < 10; ++k) o->AddComponent<T>();
    }
}

void BM_EmptyUpdate(benchmark::State& state) {
    Runtime rt;
    const int n = static_cast<int>(state.range(0));
    Populate<Empty>(n);
    rt.Step(0.02f);
    for (auto _ : state) rt.Step(1.0f / 60);
    state.counters["ns_per_component"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_EmptyUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RoutinesWaitingOneFrame(benchmark::State& state) {
    Runtime rt;
    Populate<Waiter>(static_cast<int>(state.range(0)));
    rt.Step(0.02f);
    for (auto _ : state) rt.Step(1.0f / 60);
}
BENCHMARK(BM_RoutinesWaitingOneFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
