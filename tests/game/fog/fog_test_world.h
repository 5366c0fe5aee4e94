#pragma once
// Tiny fog worlds for the tests: a runtime, a scene built in code, a fog
// manager made inactive so its fields can be set before it wakes, and the
// back end under test (the GPU one on an offscreen context, shared by the
// binary, or skipped where this machine has no GL at all).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
#include "engine/serial/asset_library.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/fog/shader_references.h"
#include "game/shell/game_boot.h"

namespace fogtest {

using engine::GameObject;
using engine::Vec3;
using game::FogBackend;

// One offscreen GL context for the whole binary; nullptr where none can be made.
inline engine::GpuContext* SharedGpu() {
    static std::unique_ptr<engine::GpuContext> ctx;
    static bool tried = false;
    if (!tried && !engine::GraphicsDevice::available()) {
        tried = true;
        std::string error;
        ctx = engine::GpuContext::Create({.width = 320, .height = 240}, error);
    }
    return engine::GraphicsDevice::available() ? ctx.get() : nullptr;
}

// Selects the back end for managers and programs made from now on; false
// when the GPU is asked for and there is none.
inline bool UseBackend(FogBackend b) {
    if (b == FogBackend::Gpu && (!SharedGpu() || !game::FogBackends::GpuSupported())) return false;
    game::FogBackends::SetSetting(b == FogBackend::Gpu ? game::FogBackendSetting::Gpu
                                                       : game::FogBackendSetting::Cpu);
    return true;
}

inline std::string BackendName(const ::testing::TestParamInfo<FogBackend>& info) {
    return engine::ToString(info.param);
}

class FogWorld {
  public:
    FogWorld() {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json");
        scene = engine::SceneManager::CreateScene("FogTest_T");
        auto& assets = engine::AssetLibrary::Current();
        shaders = assets.IsLoaded("TestShaders")
                      ? assets.Load<game::ShaderReferences>("TestShaders")
                      : static_cast<game::ShaderReferences*>(
                            assets.Add("TestShaders", std::make_unique<game::ShaderReferences>()));
    }
    ~FogWorld() {
        game::FogBackends::SetSetting(game::FogBackendSetting::Auto);
        engine::Log::SetStderr(true);
    }

    // An inactive manager object at `centre` with the shader set: set fields,
    // then Wake().
    game::FogOfWarManager* NewManager(Vec3 centre = {0, 0, 0}) {
        GameObject* o = scene->CreateObject("FogOfWar");
        o->SetActive(false);
        o->transform().SetPosition(centre);
        auto* m = o->AddComponent<game::FogOfWarManager>();
        m->m_ShaderReferencesObject = shaders;
        m->m_LogWarnings = false;
        return m;
    }
    static game::FogOfWarManager* Wake(game::FogOfWarManager* m) {
        m->gameObject()->SetActive(true);
        return m;
    }

    void Step(int frames = 1, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) rt.Step(dt);
    }

    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    game::ShaderReferences* shaders = nullptr;
};

}  // namespace fogtest
