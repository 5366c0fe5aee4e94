// 2,000 live particles stepped per frame (world space, gravity, drag, size and
// colour curves, steady emission). Budget: 0.3 ms a frame.

#include <benchmark/benchmark.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/particles/particle_system_renderer.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60;

// Four systems of 500 live particles each: 250 born a second, living 2 s.
struct Field {
    // Constructed before the constructor body runs, so it already exists when the scene and its
    // objects are created. It is never stepped here; the systems are advanced by direct Simulate
    // calls.
    Runtime rt;
    std::vector<ParticleSystem*> systems;
    std::vector<ParticleSystemRenderer*> renderers;

    Field() {
        Log::SetStderr(false);
        Scene* s = SceneManager::CreateScene("Bench");
        for (int i = 0; i < 4; ++i) {
            GameObject* o = s->CreateObject("Fx" + std::to_string(i));
            o->transform().SetPosition({static_cast<float>(i) * 4, 0, 0});
            auto* ps = o->AddComponent<ParticleSystem>();
            ParticleSettings& st = ps->settings();
            st.simulationSpace = SimulationSpace::World;
            st.rateOverTime = 250;
            st.startLifetime = 2;
            st.startSpeed = {1, 4};
            st.startSize = {0.2f, 0.5f};
            st.angularVelocity = {-90, 90};
            st.gravity = {0, -3, 0};
            st.drag = 0.8f;
            // Headroom above the steady count: 250 a second times 2 s gives 500, so the cap of 600
            // should not hold back emission.
            st.maxParticles = 600;
            st.shape = EmitShape::Hemisphere;
            st.sizeOverLifetime.keys = {{0, 0.5f}, {0.5f, 1.2f}, {1, 0.2f}};
            st.colorOverLifetime.keys = {
                {0, {1, 1, 1, 0}}, {0.1f, {1, 1, 1, 1}}, {1, {1, 0.5f, 0.2f, 0}}};
            ps->Stop();
            ps->Play();
            ps->SetEnabled(false);  // stepped by the benchmark loop
            systems.push_back(ps);
            auto* r = o->AddComponent<ParticleSystemRenderer>();
            r->SetEnabled(false);
            renderers.push_back(r);
        }
        // Warms up to the steady state before timing starts: 180 frames of 1/60 s make 3 s, longer
        // than the 2 s lifetime, so by then deaths balance births.
        for (int f = 0; f < 180; ++f)
            for (auto* ps : systems) ps->Simulate(kDt);
    }
    // Read after the timed loop to confirm the load: about 2,000 when all four systems hold their
    // 500.
    int Live() const {
        int n = 0;
        for (auto* ps : systems) n += ps->particleCount();
        return n;
    }
};

void BM_Step2000Particles(benchmark::State& state) {
    Field f;
    // One iteration is one frame for all four systems together, so the reported time compares
    // directly with the budget: 0.3 ms is 300 us in the unit used here.
    for (auto _ : state)
        for (auto* ps : f.systems) ps->Simulate(kDt);
    state.counters["live"] = f.Live();
    state.counters["budget_ms"] = 0.3;
}
BENCHMARK(BM_Step2000Particles)->Unit(benchmark::kMicrosecond);

// Stepping plus building the camera-facing quads the renderer draws.
void BM_Step2000ParticlesAndBuildQuads(benchmark::State& state) {
    Field f;
    for (auto _ : state) {
        for (auto* ps : f.systems) ps->Simulate(kDt);
        // Runs after every system has stepped, so the quads reflect this frame's particles. The
        // time beyond BM_Step2000Particles is the cost of building them.
        for (auto* r : f.renderers) r->BuildMesh(nullptr);
    }
    state.counters["live"] = f.Live();
}
BENCHMARK(BM_Step2000ParticlesAndBuildQuads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
