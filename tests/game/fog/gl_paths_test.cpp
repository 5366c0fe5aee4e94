// The same moment of Level_1 drawn on the two render paths: OpenGL 4.5 with
// the fog's GPU back end and OpenGL 3.3 with its CPU back end. The pictures
// agree but for rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gl_features.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/render/camera.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/ui_renderer.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/ui/ui_types.h"

namespace {

struct Frame {
    engine::Image image;
    game::FogBackend backend = game::FogBackend::Cpu;
    engine::GlVersion level;
};

// Level_1 played for `frames` frames of 0.02 s without input and drawn at
// `level`; empty when no context of that level can be made here.
std::optional<Frame> DrawLevel1(std::optional<engine::GlVersion> level, int frames) {
    std::string error;
    auto gpu = engine::GpuContext::Create({.width = 320, .height = 180, .level = level}, error);
    if (!gpu) return std::nullopt;
    Frame f;
    {
        engine::MemoryPreferenceStore store;
        engine::Runtime rt;
        game::RegisterGameTypes();
        game::RegisterUITypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        engine::serial::InstallContentScenes();
        auto loaded = engine::SceneManager::LoadScene("Level_1");
        EXPECT_TRUE(loaded) << loaded.error;
        // Only the last frame is drawn (drawing is the slow part on a software
        // rasteriser); until then no camera shows the fog.
        engine::ui::UiRenderer::SetEnabled(false);
        std::vector<engine::Camera*> off;
        for (int i = 1; i < frames; ++i) {
            for (engine::Camera* c : engine::Camera::allCameras()) {
                c->SetEnabled(false);
                off.push_back(c);
            }
            rt.Step(0.02f);
        }
        for (engine::Camera* c : off) c->SetEnabled(true);
        engine::ui::UiRenderer::SetEnabled(true);
        rt.Step(0.02f);
        if (game::FogOfWarManager* fog = game::FogOfWarManager::INSTANCE.Get())
            f.backend = fog->backend();
        f.level = engine::GraphicsDevice::features().level;
        f.image = engine::GraphicsDevice::ReadScreen();
        engine::PlayerPrefs::SetStore(nullptr);
        game::SLS::ResetForTests();
    }
    engine::SceneManager::ClearSources();
    return f;
}

TEST(GlPaths, Level1LooksTheSameOnOpenGl33WithTheCpuFogAsOn45WithTheGpuFog) {
    engine::Log::SetStderr(false);
    std::optional<Frame> modern = DrawLevel1(std::nullopt, 40);
    if (!modern || !modern->level.major) GTEST_SKIP() << "no GL context here";
    if (modern->backend != game::FogBackend::Gpu) GTEST_SKIP() << "the driver has no compute";
    std::optional<Frame> old = DrawLevel1(engine::GlVersion{3, 3, false}, 40);
    engine::Log::SetStderr(true);
    ASSERT_TRUE(old) << "the 3.3 path must open where 4.x does";
    EXPECT_EQ(old->level, (engine::GlVersion{3, 3, false}));
    EXPECT_EQ(old->backend, game::FogBackend::Cpu) << "3.3 has no compute shaders";

    const engine::Image& a = modern->image;
    const engine::Image& b = old->image;
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    ASSERT_EQ(a.rgba.size(), b.rgba.size());
    double sum = 0;
    size_t off = 0, dark = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a.rgba[i + c] - b.rgba[i + c]));
        sum += worst;
        off += worst > 8 ? 1 : 0;
        dark += a.rgba[i] + a.rgba[i + 1] + a.rgba[i + 2] < 30 ? 1 : 0;
    }
    const size_t pixels = a.rgba.size() / 4;
    // The frame shows the level in its fog, not a blank screen.
    EXPECT_GT(dark, pixels / 20) << "some of the level lies in fog";
    EXPECT_LT(dark, pixels * 19 / 20) << "the seen rooms are drawn";
    EXPECT_LT(sum / static_cast<double>(pixels), 0.5) << "mean difference (of 255)";
    EXPECT_LT(off, pixels / 500) << "pixels more than 8/255 apart";
}

}  // namespace
