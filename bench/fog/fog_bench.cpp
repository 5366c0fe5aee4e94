// One fog update (fog pass, upscale, fading, blur of 2 iterations) at W = 64
// with 10 vision sources over a 3 x 3 room level's walls (one blocker per wall
// panel), on the GPU path and on the CPU back end, and the IsPositionInFog
// stall of each. Budgets: main-thread CPU time of the GPU path <= 0.5 ms, the
// CPU back end <= 2 ms. "BM_FogUpdate_CpuOverGpu" times both in the same run
// and reports their ratio. With every source standing still the CPU back end
// finds little to do (no game time passes between the calls, so only the
// fading of the texels still on their way is looked at); the Walking frames
// move one source round a room and step the game's time, as in a level.
//
// ZR_BENCH_NO_GPU=1 runs without a GL context: the CPU back end alone, as in
// a headless game (no mask texture to upload for the fog plane; the fading
// and blur wait for the queries).
//
// On a machine without a GPU the "GPU" is Mesa's llvmpipe, which runs the
// kernels on the CPU: partly on the calling thread (it counts in the GPU
// path's CPU time there) and partly on its own worker threads.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/render_texture.h"
#include "engine/physics/collider.h"
#include "engine/serial/asset_library.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/fog/shader_references.h"
#include "game/fog/vision_component.h"
#include "game/shell/game_boot.h"

namespace {

using engine::GameObject;
using engine::Vec3;

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The level: 3 x 3 rooms of 10 m (centres 0, 10, 20 on X and Z), walls of
// 0.3 m on every room border, the inner ones with a 2.4 m doorway; the fog
// manager on the level's centre.
struct Level {
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    std::unique_ptr<engine::GpuContext> gpu;
    game::FogOfWarManager* gpuFog = nullptr;
    game::FogOfWarManager* cpuFog = nullptr;
    std::vector<engine::Collider*> walls;
    std::vector<GameObject*> eyes;

    Level() {
        engine::Log::SetStderr(false);
        std::string error;
        // ZR_BENCH_NO_GPU=1 times the CPU back end as a headless game runs it,
        // with no GL texture to upload the mask to.
        if (!std::getenv("ZR_BENCH_NO_GPU"))
            gpu = engine::GpuContext::Create({.width = 320, .height = 240}, error);
        game::RegisterGameTypes();
        scene = engine::SceneManager::CreateScene("FogBench");
        for (int line = 0; line < 4; ++line) {
            const float at = -5.0f + 10.0f * static_cast<float>(line);
            const bool outer = line == 0 || line == 3;
            for (int room = 0; room < 3; ++room) {
                const float mid = 10.0f * static_cast<float>(room);
                if (outer) {
                    Panel({at, mid}, {0.3f, 10.3f});
                    Panel({mid, at}, {10.3f, 0.3f});
                } else {
                    for (float side : {-1.0f, 1.0f}) {
                        Panel({at, mid + side * 3.175f}, {0.3f, 3.95f});
                        Panel({mid + side * 3.175f, at}, {3.95f, 0.3f});
                    }
                }
            }
        }
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-4.5f, 24.5f);
        for (int i = 0; i < 10; ++i) {
            GameObject* eye = scene->CreateObject("Eye");
            eye->transform().SetPosition({pos(rng), 0, pos(rng)});
            eye->AddComponent<game::VisionComponent>()->m_VisionRange = 8;
            eyes.push_back(eye);
        }
        auto* shaders = static_cast<game::ShaderReferences*>(engine::AssetLibrary::Current().Add(
            "BenchShaders", std::make_unique<game::ShaderReferences>()));
        if (game::FogBackends::GpuSupported()) {
            game::FogBackends::SetSetting(game::FogBackendSetting::Gpu);
            gpuFog = Manager(shaders);
        }
        game::FogBackends::SetSetting(game::FogBackendSetting::Cpu);
        cpuFog = Manager(shaders);
        // With a context the CPU back end's mask is shown (copied into an
        // output texture), so that every fading and blur runs as on the
        // OpenGL 3.3 path; a headless game without one puts them off until a
        // query asks.
        if (gpu)
            cpuFog->m_FogOfWarOutput = engine::RenderTexture::Make(
                {.width = 256, .height = 256, .format = engine::TextureFormat::RGBA16F});
        for (auto* w : walls) {
            if (gpuFog) gpuFog->SetVisionBlocker(w);
            cpuFog->SetVisionBlocker(w);
        }
        for (int i = 0; i < 5; ++i) rt.Step(0.02f);
    }

    void Panel(engine::Vec2 xz, engine::Vec2 size) {
        GameObject* o = scene->CreateObject("Panel");
        o->transform().SetPosition({xz.x, 1.5f, xz.y});
        o->transform().SetLocalScale({size.x, 3, size.y});
        walls.push_back(o->AddComponent<engine::BoxCollider>());
    }

    game::FogOfWarManager* Manager(game::ShaderReferences* shaders) {
        GameObject* o = scene->CreateObject("FogOfWar");
        o->SetActive(false);
        o->transform().SetPosition({10, 0, 10});
        auto* m = o->AddComponent<game::FogOfWarManager>();
        m->m_ShaderReferencesObject = shaders;
        m->m_LogWarnings = false;
        o->SetActive(true);
        return m;
    }
};

Level& TheLevel() {
    static auto* level = new Level;
    return *level;
}

void Update(game::FogOfWarManager& m) {
    m.UpdateFogOfWar();
    m.LerpTexture();
}

// One source walks round the middle room, a new cell every other frame, as
// the pair does in a level: each timed frame is one runtime step of 0.02 s
// (the source's update, then the manager's fog and fading timers) with the
// other manager switched off (its timers end with it).
void Walking(benchmark::State& state, game::FogOfWarManager* m, game::FogOfWarManager* other) {
    if (!m) {
        state.SkipWithError("no GL context with compute shaders");
        return;
    }
    Level& level = TheLevel();
    if (other) other->gameObject()->SetActive(false);
    int i = 0;
    for (auto _ : state) {
        const float a = static_cast<float>(i++ % 126) * (6.2831853f / 126.0f);
        level.eyes[0]->transform().SetPosition({10 + 8 * std::cos(a), 0, 10 + 8 * std::sin(a)});
        level.rt.Step(0.02f);
    }
    if (m->backend() == game::FogBackend::Gpu) engine::GraphicsDevice::Finish();
}

void BM_FogUpdate_Gpu(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.gpuFog) {
        state.SkipWithError("no GL context with compute shaders");
        return;
    }
    for (auto _ : state) Update(*level.gpuFog);
    engine::GraphicsDevice::Finish();
    state.counters["budget_ms"] = 0.5;
    state.counters["blockers"] = static_cast<double>(level.gpuFog->m_VisionBlockers.size());
}
BENCHMARK(BM_FogUpdate_Gpu)->Unit(benchmark::kMillisecond);

void BM_FogUpdate_Cpu(benchmark::State& state) {
    Level& level = TheLevel();
    for (auto _ : state) Update(*level.cpuFog);
    state.counters["budget_ms"] = 2;
    state.counters["blockers"] = static_cast<double>(level.cpuFog->m_VisionBlockers.size());
}
BENCHMARK(BM_FogUpdate_Cpu)->Unit(benchmark::kMillisecond);

void BM_FogFrameWalking_Cpu(benchmark::State& state) {
    Walking(state, TheLevel().cpuFog, TheLevel().gpuFog);
}
BENCHMARK(BM_FogFrameWalking_Cpu)->Unit(benchmark::kMillisecond);

void BM_FogFrameWalking_Gpu(benchmark::State& state) {
    Walking(state, TheLevel().gpuFog, TheLevel().cpuFog);
}
BENCHMARK(BM_FogFrameWalking_Gpu)->Unit(benchmark::kMillisecond);

// Both in one run: main-thread CPU time of each, and their ratio.
void BM_FogUpdate_CpuOverGpu(benchmark::State& state) {
    Level& level = TheLevel();
    if (!level.gpuFog) {
        state.SkipWithError("no GL context with compute shaders");
        return;
    }
    double gpu = 0, cpu = 0;
    for (auto _ : state) {
        double t0 = ThreadCpuSeconds();
        Update(*level.gpuFog);
        double t1 = ThreadCpuSeconds();
        Update(*level.cpuFog);
        double t2 = ThreadCpuSeconds();
        gpu += t1 - t0;
        cpu += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["gpu_path_ms"] = gpu / n * 1e3;
    state.counters["cpu_backend_ms"] = cpu / n * 1e3;
    state.counters["ratio_cpu_over_gpu"] = gpu > 0 ? cpu / gpu : 0;
}
BENCHMARK(BM_FogUpdate_CpuOverGpu)->Unit(benchmark::kMillisecond);

void Query(benchmark::State& state, game::FogOfWarManager* m) {
    if (!m) {
        state.SkipWithError("no GL context with compute shaders");
        return;
    }
    int i = 0, inFog = 0;
    for (auto _ : state) {
        const float x = -5.0f + static_cast<float>(i % 30),
                    z = -5.0f + static_cast<float>((i / 30) % 30);
        inFog += m->IsPositionInFog({x, 0, z});
        ++i;
    }
    benchmark::DoNotOptimize(inFog);
}

void BM_IsPositionInFog_Gpu(benchmark::State& state) {
    Query(state, TheLevel().gpuFog);
}
BENCHMARK(BM_IsPositionInFog_Gpu)->Unit(benchmark::kMicrosecond);

void BM_IsPositionInFog_Cpu(benchmark::State& state) {
    Query(state, TheLevel().cpuFog);
}
BENCHMARK(BM_IsPositionInFog_Cpu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
