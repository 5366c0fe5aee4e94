#pragma once
// A test fixture that boots the content's shell the way the app does (the
// game's types, a memory preference store, a recent phone, the content's
// scenes, a 1280 x 720 offscreen context when the machine has one), with
// "Level_1" standing for a small scene file the test writes, and keeps the
// log to look at.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/input.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/ui_renderer.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"

namespace shell_test {

// A phone recent enough to keep the configured graphics quality.
class RecentPhone final : public engine::AndroidBridge {
  public:
    void* FindClass(const std::string&) override { return this; }
    void ReleaseClass(void*) override {}
    int GetStaticInt(void*, const std::string&) override { return 33; }
};

class ShellContent : public ::testing::Test {
  protected:
    static constexpr float kDt = 0.02f;

    engine::MemoryPreferenceStore store;
    RecentPhone phone;
    std::unique_ptr<engine::LogCapture> log;
    std::unique_ptr<engine::GpuContext> gpu;
    std::unique_ptr<engine::Runtime> rt;

    // Everything but loading the shell; `level` is the stand-in Level_1's
    // scene file text, written to the test's temporary folder as `fileName`.
    // The screen is `width` x `height` pixels.
    void Boot(const std::string& fileName, const std::string& level, int width = 1280,
              int height = 720) {
        engine::Log::SetStderr(false);
        rt = std::make_unique<engine::Runtime>();
        std::string error;
        gpu = engine::GpuContext::Create({.width = width, .height = height}, error);
        engine::Input::SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        engine::AndroidBridge::Install(&phone);
        game::SLS::ResetForTests();
        game::SceneLoader::SetFirstSceneOverride("");
        engine::serial::InstallContentScenes();
        const std::string path = ::testing::TempDir() + fileName;
        std::ofstream(path) << level;
        engine::SceneManager::RegisterScene("Level_1", [path](engine::Scene& s, std::string& err) {
            return engine::serial::LoadSceneFile(path, s, &err);
        });
        log = std::make_unique<engine::LogCapture>();
    }
    void TearDown() override {
        engine::ui::UiRenderer::SetEnabled(true);
        rt.reset();
        engine::AndroidBridge::Install(nullptr);
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        gpu.reset();
        engine::Log::SetStderr(true);
    }

    // Frames run without drawing the interface; a shot draws one more frame.
    void Step(int frames) {
        engine::ui::UiRenderer::SetEnabled(false);
        rt->Run(frames, kDt);
    }
    // Keeps a picture of the screen as `fileName` in the test's temporary
    // folder for a look at the layout (only with a GPU); `clear` paints the
    // screen first when the stand-in level has no camera of its own.
    void Shot(const std::string& fileName, const engine::Color* clear = nullptr) {
        if (!gpu) return;
        engine::ui::UiRenderer::SetEnabled(true);
        engine::Graphics::SetRenderTarget(nullptr);
        if (clear) engine::Graphics::Clear(true, true, *clear);
        rt->Step(kDt);
        engine::ui::UiRenderer::SetEnabled(false);
        const engine::Image shot = engine::GraphicsDevice::ReadScreen();
        std::string error;
        const std::string path = ::testing::TempDir() + fileName;
        if (engine::WritePng(path, shot, error)) std::printf("screenshot: %s\n", path.c_str());
    }
    std::string Errors() const {
        std::string out;
        for (const auto& e : log->Entries())
            if (e.level == engine::LogLevel::Error) out += e.text + "\n";
        return out;
    }
};

}  // namespace shell_test
