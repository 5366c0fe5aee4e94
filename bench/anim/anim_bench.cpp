// Sampling and blending 30 figures of the game's rigs (14 animated bones each)
// per frame. Budget: 0.3 ms a frame for all 30.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/rig_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

constexpr int kFigures = 30;
constexpr float kDt = 1.0f / 60;
const char* const kStates[] = {"Idle",   "Walk",  "Run",      "Attack",
                               "Scream", "Dance", "Hit_Door", "Win"};

// A third of the figures blend idle/walk/run by MoveSpeed, a third keep fading
// between states (two states sampled most frames), a third play one clip.
struct Crowd {
    Runtime rt;
    std::vector<Animator*> animators;
    int frame = 0;

    Crowd() {
        Log::SetStderr(false);
        Scene* s = SceneManager::CreateScene("Bench");
        const std::vector<std::string> rigs = AnimationLibrary::RigNames();
        for (int i = 0; i < kFigures; ++i) {
            GameObject* o = s->CreateObject("Figure" + std::to_string(i));
            o->transform().SetPosition(
                {static_cast<float>(i % 6) * 3, 0, static_cast<float>(i / 6) * 3});
            auto* sf = o->AddComponent<StickFigure>();
            sf->SetRig(rigs[static_cast<size_t>(i) % rigs.size()]);
            sf->Build();
            auto* a = o->AddComponent<Animator>();
            if (i % 3 == 0) {
                a->SetControllerName("Player");
                a->SetFloat("MoveSpeed", 1.5f + static_cast<float>(i % 7));
            } else {
                a->SetControllerName("Stickman");
                a->Play(kStates[i % 8]);
            }
            a->SetEnabled(false);  // driven by the benchmark loop, not by the frame
            animators.push_back(a);
        }
    }

    void Frame() {
        ++frame;
        for (size_t i = 0; i < animators.size(); ++i) {
            Animator* a = animators[i];
            if (i % 3 == 1 && (frame + static_cast<int>(i)) % 15 == 0)
                a->CrossFadeInFixedTime(kStates[(frame / 15 + i) % 8], 0.2f);
            a->Evaluate(kDt);
        }
    }
};

void BM_SampleAndBlend30Rigs(benchmark::State& state) {
    Crowd crowd;
    for (int i = 0; i < 120; ++i) crowd.Frame();
    for (auto _ : state) crowd.Frame();
    state.counters["bones"] = 14.0 * kFigures;
    state.counters["budget_ms"] = 0.3;
}
BENCHMARK(BM_SampleAndBlend30Rigs)->Unit(benchmark::kMicrosecond);

// The same crowd advanced by whole frames: the animation pass plus everything
// else a frame does when nothing but figures is in the scene.
void BM_Frame30Rigs(benchmark::State& state) {
    Crowd crowd;
    for (Animator* a : crowd.animators) a->SetEnabled(true);
    crowd.rt.Run(60, kDt);
    for (auto _ : state) crowd.rt.Step(kDt);
}
BENCHMARK(BM_Frame30Rigs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
