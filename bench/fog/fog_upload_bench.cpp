// The fog mask's upload on the OpenGL 3.3 path, where the fog runs on its CPU
// back end and the final mask (4W x 4H texels of four 16-bit floats) goes to
// the fog plane's texture every frame. Only the part changed since the last
// upload goes up: for a walking source that is the band its sight sweeps and
// fades in. Budget: <= 0.3 ms a frame on this machine's software GL
// ("BM_FogUploadWalking_Gl33", the upload alone, the GL driver finished).
// "BM_FogUploadWhole_Gl33" uploads the whole mask each time, for comparison;
// "BM_FogFrameWalking_Gl33" is the manager's whole frame (fog, fading, blur
// and upload) for a walking source.
//
// The context is made at level 3.3 (engine/gpu/gl_features.h) on whatever
// driver there is, as `--gl 3.3` does.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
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

// A 64 m square map of 1 m cells (as the committed levels have) with a wall
// across it, and the pair walking: the player and Zorelle.
struct Level {
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    std::unique_ptr<engine::GpuContext> gpu;
    game::FogOfWarManager* fog = nullptr;
    GameObject* player = nullptr;
    GameObject* zorelle = nullptr;
    int frame = 0;

    Level() {
        engine::Log::SetStderr(false);
        std::string error;
        gpu = engine::GpuContext::Create(
            {.width = 320, .height = 240, .level = engine::GlVersion{3, 3, false}}, error);
        game::RegisterGameTypes();
        scene = engine::SceneManager::CreateScene("FogUploadBench");
        GameObject* wall = scene->CreateObject("Wall");
        wall->transform().SetPosition({0, 1.5f, 6});
        wall->transform().SetLocalScale({30, 3, 0.3f});
        auto* collider = wall->AddComponent<engine::BoxCollider>();
        player = Eye(8);
        zorelle = Eye(6);
        auto* shaders = static_cast<game::ShaderReferences*>(engine::AssetLibrary::Current().Add(
            "BenchShaders", std::make_unique<game::ShaderReferences>()));
        game::FogBackends::SetSetting(game::FogBackendSetting::Auto);
        GameObject* o = scene->CreateObject("FogOfWar");
        o->SetActive(false);
        fog = o->AddComponent<game::FogOfWarManager>();
        fog->m_MapWidth = fog->m_MapHeight = 64;
        fog->m_ShaderReferencesObject = shaders;
        fog->m_LogWarnings = false;
        // The sight fades out behind the pair as it fades in ahead: the mask
        // changes every frame, however long the walk.
        fog->m_VisionDissapear = true;
        o->SetActive(true);
        fog->SetVisionBlocker(collider);
        Walk(60);
    }

    GameObject* Eye(float range) {
        GameObject* eye = scene->CreateObject("Eye");
        eye->AddComponent<game::VisionComponent>()->m_VisionRange = range;
        return eye;
    }

    // Frames of 1/60 s with the pair walking at 4 m/s round a circle of 14 m.
    void Walk(int frames) {
        for (int i = 0; i < frames; ++i, ++frame) {
            const float a = static_cast<float>(frame) * (4.0f / 60.0f) / 14.0f;
            player->transform().SetPosition({14 * std::cos(a), 0, 14 * std::sin(a)});
            zorelle->transform().SetPosition({14 * std::cos(a - 0.1f), 0, 14 * std::sin(a - 0.1f)});
            rt.Step(1.0f / 60.0f);
        }
    }
};

Level& TheLevel() {
    static auto* level = new Level;
    return *level;
}

bool Ready(benchmark::State& state, const Level& level) {
    if (!level.gpu) {
        state.SkipWithError("no GL context");
        return false;
    }
    if (level.fog->backend() != game::FogBackend::Cpu) {
        state.SkipWithError("the 3.3 level must run the fog on the CPU");
        return false;
    }
    return true;
}

void BM_FogUploadWalking_Gl33(benchmark::State& state) {
    Level& level = TheLevel();
    if (!Ready(state, level)) return;
    double texels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Walk(1);
        // The frame's fading and blur (nothing shows this manager's mask, so
        // they wait for the call), untimed.
        const std::shared_ptr<engine::compute::Texture> mask = level.fog->FinalMask();
        engine::compute::TexelRect changed;
        static uint64_t seen = 0;
        if (mask->ChangedSince(seen, changed))
            texels += static_cast<double>((changed.x1 - changed.x0) * (changed.y1 - changed.y0));
        seen = mask->version();
        engine::GraphicsDevice::Finish();
        state.ResumeTiming();
        mask->UpdateShownTexture();
        engine::GraphicsDevice::Finish();
    }
    state.counters["budget_ms"] = 0.3;

    state.counters["texels_per_frame"] = texels / static_cast<double>(state.iterations());
}
// Ten seconds of walking a run.
BENCHMARK(BM_FogUploadWalking_Gl33)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_FogUploadWhole_Gl33(benchmark::State& state) {
    Level& level = TheLevel();
    if (!Ready(state, level)) return;
    const std::shared_ptr<engine::compute::Texture> mask = level.fog->FinalMask();
    mask->UpdateShownTexture();
    auto shown = std::dynamic_pointer_cast<engine::Texture2D>(mask->shownTexture());
    for (auto _ : state) {
        shown->Apply(false);
        engine::GraphicsDevice::Finish();
    }
    state.counters["texels_per_frame"] = static_cast<double>(mask->width() * mask->height());
}
BENCHMARK(BM_FogUploadWhole_Gl33)->Unit(benchmark::kMillisecond);

void BM_FogFrameWalking_Gl33(benchmark::State& state) {
    Level& level = TheLevel();
    if (!Ready(state, level)) return;
    for (auto _ : state) {
        level.Walk(1);
        level.fog->FinalMask()->UpdateShownTexture();
        engine::GraphicsDevice::Finish();
    }
}
BENCHMARK(BM_FogFrameWalking_Gl33)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace

BENCHMARK_MAIN();
