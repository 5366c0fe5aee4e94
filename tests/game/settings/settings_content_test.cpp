/*
 * Drives the committed settings panel with taps at screen positions and checks what they leave
 * behind: saved flags, visible icons, mixer levels and the haptics switch. One fixture
 * instantiates the panel alone; the one derived from it loads the whole Shell scene and finds the
 * panel there, sharing the same tap and picture helpers. Taps go through the input queue and a
 * runtime step, so hit testing is covered too. A test that wants a setting off from the start must
 * save the flag before loading, because the panel applies the saved flags as it is created.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_types.h"
#include "engine/audio/haptics.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/input.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_mesh.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/ui_types.h"
#include "game/audio/audio_types.h"
#include "game/audio/sound_manager.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_ui.h"
#include "game/ui/settings_icon.h"
#include "game/ui/settings_ui.h"
#include "game/ui/ui_types.h"

using engine::Input;
using engine::LogLevel;
using engine::PointerPhase;
using engine::Vec2;
using game::SettingsUI;
using game::SLS;

namespace {

// The initialiser is there for its side effect: it runs before main, so the driver is chosen
// before a test creates a runtime. The final 0 keeps a driver that the environment already names.
const bool kDummyAudio = [] { return setenv("SDL_AUDIODRIVER", "dummy", 0) == 0; }();
constexpr float kDt = 0.02f;

// The committed panel template copied into a scene on a 1280 x 720 screen:
// the 1920 x 1080 layout at two thirds, so a layout point (x, y) from the
// centre is the pixel (640 + x * 2/3, 360 + y * 2/3).
struct SettingsContent : ::testing::Test {
    // PlayerPrefs is handed the address of this member, so TearDown detaches it before the fixture
    // is destroyed.
    engine::MemoryPreferenceStore store;
    // Stays null where no GPU context can be created; the tests still run and just skip their
    // pictures.
    std::unique_ptr<engine::GpuContext> gpu;
    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::LogCapture> log;
    // Borrowed from the loaded scene, not owned: it must not be used once the runtime is gone.
    SettingsUI* panel = nullptr;

    void SetUp() override {
        engine::Log::SetStderr(false);
        rt = std::make_unique<engine::Runtime>();
        std::string error;
        gpu = engine::GpuContext::Create({.width = 1280, .height = 720}, error);
        Input::Reset();
        Input::SetScreenSize({1280, 720});
        engine::Content::SetRoot(ZR_CONTENT_DIR);
        game::RegisterAudioTypes();
        engine::ui::RegisterUiTypes();
        engine::RegisterAudioTypes();
        game::RegisterUITypes();
        engine::PlayerPrefs::SetStore(&store);
        // Comes after SetStore, so the settings record is read from this test's empty store and
        // each switch starts on.
        SLS::ResetForTests();
        // Capturing starts last, so messages logged during set-up do not count in the tests'
        // checks for warnings and errors.
        log = std::make_unique<engine::LogCapture>();
    }
    void TearDown() override {
        engine::ui::UiRenderer::SetEnabled(true);
        log.reset();
        rt.reset();
        gpu.reset();
        // These three switches are static and outlive the runtime. Without setting them back, a
        // test that ends with music or vibration off would change the start of the next one.
        game::SoundManager::SetCanPlayMusic(true);
        game::SoundManager::SetCanPlaySounds(true);
        engine::Haptics::SetEnabled(true);
        SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // A failed ASSERT returns from this method only; the calling test goes on, with the panel
    // pointer possibly null.
    void Load() {
        engine::SceneManager::CreateScene("Panel");
        engine::GameObject* copy = engine::TemplateLibrary::Current().Instantiate("SettingsUI");
        ASSERT_NE(copy, nullptr);
        panel = copy->GetComponent<SettingsUI>();
        ASSERT_NE(panel, nullptr);
        Step(2);
    }
    void Step(int frames) {
        // Ordinary frames draw no interface; only Shot turns drawing on, for its single frame.
        engine::ui::UiRenderer::SetEnabled(false);
        for (int i = 0; i < frames; ++i) {
            Input::NewFrame();
            rt->Step(kDt);
        }
    }
    // A tap at a layout point, measured from the screen's centre.
    void Tap(Vec2 layout) {
        // Worked example: the music switch at (-330, -20) becomes pixel (640 - 220, 360 - 13.3) =
        // (420, 346.7). Press and release each get a frame of their own, so one tap advances the
        // game by two steps.
        const Vec2 px = Vec2(640, 360) + layout * (2.0f / 3.0f);
        for (PointerPhase phase : {PointerPhase::Down, PointerPhase::Up}) {
            Input::NewFrame();
            Input::PushPointer({0, phase, px});
            rt->Step(kDt);
        }
    }
    // Keeps a picture of the screen for a look at the layout (only with a GPU).
    void Shot(const std::string& name) {
        // Without a GPU this returns before its runtime step, so a test must not count on a
        // picture to advance the game by a frame.
        if (!gpu) return;
        engine::ui::UiRenderer::SetEnabled(true);
        engine::Graphics::SetRenderTarget(nullptr);
        engine::Graphics::Clear(true, true, {0.23f, 0.3f, 0.36f, 1});
        Input::NewFrame();
        rt->Step(kDt);
        engine::ui::UiRenderer::SetEnabled(false);
        const engine::Image shot = engine::GraphicsDevice::ReadScreen();
        std::string error;
        const std::string path = ::testing::TempDir() + "settings_" + name + ".png";
        if (engine::WritePng(path, shot, error)) std::printf("screenshot: %s\n", path.c_str());
    }
    bool Shown(const std::array<engine::Ref<engine::GameObject>, 2>& pair, int i) const {
        // Checks the whole parent chain, so an icon under a closed panel counts as not shown.
        // Index 0 is the off icon, index 1 the on icon.
        return pair[i] && pair[i]->activeInHierarchy();
    }
    float Level(const char* parameter) const {
        // If GetFloat leaves the variable alone, 1234 remains and matches no level the tests
        // expect.
        float v = 1234;
        panel->mixer->GetFloat(parameter, v);
        return v;
    }
};

// Layout points measured from the centre, as Tap takes them. The backdrop point lands on pixel
// (106.7, 60), still on the screen but outside the window.
constexpr Vec2 kMusic{-330, -20}, kSound{0, -20}, kVibro{330, -20}, kClose{470, 240},
    kBackdrop{-800, -450};

}  // namespace

TEST_F(SettingsContent, ThePanelStartsHiddenAndItsSwitchesAnswerTouches) {
    Load();
    EXPECT_EQ(log->Count(LogLevel::Warning) + log->Count(LogLevel::Error), 0);
    ASSERT_TRUE(panel->mixer && panel->root);
    EXPECT_EQ(SettingsUI::Current(), panel);
    EXPECT_FALSE(panel->root->activeSelf());
    EXPECT_FLOAT_EQ(panel->startMusicVolume, 0) << "the content mixer's authored level";

    // The flag starts true, so a tap that did get through would flip it to false and fail the next
    // check.
    Tap(kMusic);
    EXPECT_TRUE(SLS::Data().MusicActive.Value()) << "a hidden panel takes no touches";

    ASSERT_TRUE(SettingsUI::OpenSettings());
    Step(1);
    EXPECT_TRUE(Shown(panel->Music, 1) && Shown(panel->Sound, 1) && Shown(panel->Vibro, 1));
    EXPECT_FALSE(Shown(panel->Music, 0) || Shown(panel->Sound, 0) || Shown(panel->Vibro, 0));
    Shot("on");

    Tap(kMusic);
    Tap(kSound);
    Tap(kVibro);
    EXPECT_FALSE(SLS::Data().MusicActive.Value());
    EXPECT_FALSE(SLS::Data().SoundActive.Value());
    EXPECT_FALSE(SLS::Data().VibroActive.Value());
    EXPECT_TRUE(Shown(panel->Music, 0) && Shown(panel->Sound, 0) && Shown(panel->Vibro, 0));
    EXPECT_FALSE(Shown(panel->Music, 1) || Shown(panel->Sound, 1) || Shown(panel->Vibro, 1));
    EXPECT_FLOAT_EQ(Level("Music"), engine::kSilentDecibels);
    EXPECT_FLOAT_EQ(Level("Sound"), engine::kSilentDecibels);
    EXPECT_FALSE(engine::Haptics::enabled());
    Shot("off");

    // Only the sound comes back, to the level 0 the mixer held when the panel was created; this
    // shows that the switch restores as well as silences.
    Tap(kSound);
    EXPECT_TRUE(SLS::Data().SoundActive.Value());
    EXPECT_FLOAT_EQ(Level("Sound"), 0);

    Tap(kClose);
    EXPECT_FALSE(panel->settingsActive);
    ASSERT_TRUE(SettingsUI::OpenSettings());
    Tap(kBackdrop);
    EXPECT_FALSE(panel->settingsActive) << "a touch beside the window closes the panel";
    EXPECT_EQ(log->Count(LogLevel::Warning) + log->Count(LogLevel::Error), 0);
}

TEST_F(SettingsContent, EveryIconDrawsItsPicture) {
    // Saved before Load so that the picture shows one switch off beside two that are on.
    SLS::Data().MusicActive.SetValue(false);
    Load();
    ASSERT_TRUE(SettingsUI::OpenSettings());
    // The icons the panel does not use, in the top left corner, for the picture.
    engine::GameObject* corner = panel->gameObject()->CreateChild("Corner");
    auto* rect = corner->AddComponent<engine::ui::RectTransform>();
    rect->SetAnchors({0, 1}, {0, 1});
    rect->SetAnchoredPosition({100, -100});
    rect->SetSizeDelta({120, 120});
    auto* gear = corner->AddComponent<game::SettingsIcon>();
    Step(1);
    Shot("mixed");

    // Runs from 0 through Close, so Close has to stay the last enumerator: a kind added after it
    // would go unchecked.
    for (int k = 0; k <= static_cast<int>(game::SettingsIconKind::Close); ++k) {
        gear->icon = static_cast<game::SettingsIconKind>(k);
        engine::ui::UiMesh mesh;
        // The mesh is built by a direct call, so the shapes are checked even where there is no
        // GPU.
        gear->PopulateMesh(mesh, {});
        EXPECT_GE(mesh.quads().size(), 5u) << ToString(gear->icon);
        for (const auto& q : mesh.quads()) {
            // The rectangle is 120 units wide and the mesh is centred on it, so the edges lie at
            // 60; the extra 0.5 is tolerance.
            EXPECT_GE(q.rect.x, -60.5f) << ToString(gear->icon) << ": inside its rectangle";
            EXPECT_LE(q.rect.x + q.rect.width, 60.5f) << ToString(gear->icon);
            EXPECT_GE(q.rect.y, -60.5f) << ToString(gear->icon);
            EXPECT_LE(q.rect.y + q.rect.height, 60.5f) << ToString(gear->icon);
        }
    }
    gear->icon = game::SettingsIconKind::Gear;
}

namespace {

// A phone recent enough to keep the configured graphics quality.
class RecentPhone final : public engine::AndroidBridge {
  public:
    // Any non-null pointer serves as the class handle here: ReleaseClass has nothing to free and
    // GetStaticInt ignores it, answering 33 whatever field is asked for.
    void* FindClass(const std::string&) override { return this; }
    void ReleaseClass(void*) override {}
    int GetStaticInt(void*, const std::string&) override { return 33; }
};

// The content's shell over a stand-in Level_1 that holds only the level's interface.
struct ShellSettings : SettingsContent {
    RecentPhone phone;

    void SetUp() override {
        SettingsContent::SetUp();
        game::RegisterGameTypes();
        engine::AndroidBridge::Install(&phone);
        game::SceneLoader::SetFirstSceneOverride("");
        engine::serial::InstallContentScenes();
        const std::string level = ::testing::TempDir() + "settings_content_level.json";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the scene loader opens it.
        std::ofstream(level) << R"({"objects": [{"name": "HUD", "template": "GameUI"}]})";
        // The path is captured by value because the loader runs after SetUp has returned.
        engine::SceneManager::RegisterScene("Level_1", [level](engine::Scene& sc, std::string& e) {
            return engine::serial::LoadSceneFile(level, sc, &e);
        });
    }
    void TearDown() override {
        // The base goes first, so the runtime is destroyed while the phone bridge is still
        // installed.
        SettingsContent::TearDown();
        engine::AndroidBridge::Install(nullptr);
        engine::SceneManager::ClearSources();
    }
    void LoadShell() {
        ASSERT_TRUE(engine::SceneManager::LoadScene("Shell"));
        Step(3);
        panel = SettingsUI::Current();
    }
    // Returns the text rather than a count, so a failed comparison prints the messages themselves.
    // Warnings are left out.
    std::string Errors() const {
        std::string out;
        for (const auto& e : log->Entries())
            if (e.level == LogLevel::Error) out += e.text + "\n";
        return out;
    }
};

}  // namespace

TEST_F(ShellSettings, TheShellAppliesTheSavedChoiceAtStartAndTheStartOverlayOpensItsPanel) {
    SLS::Data().MusicActive.SetValue(false);
    SLS::Data().VibroActive.SetValue(false);
    LoadShell();
    EXPECT_EQ(Errors(), "");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->gameObject()->scene(), engine::SceneManager::GetSceneByName("Shell"));
    EXPECT_FALSE(game::SoundManager::CanPlayMusic());
    EXPECT_TRUE(game::SoundManager::CanPlaySounds());
    EXPECT_FALSE(engine::Haptics::enabled());
    EXPECT_FLOAT_EQ(Level("Music"), engine::kSilentDecibels);
    EXPECT_FALSE(panel->settingsActive);
    ASSERT_NE(engine::SceneManager::GetSceneByName("Level_1"), nullptr);

    // The start overlay's settings button: 300 x 90 at the right, below the shell's coin panel.
    Shot("start");
    // From the centre, the right edge is 960 and the top 540. Less the 40 margin and half the
    // width, x is 770; less 160 and half the height, y is 335. That is pixel (1153.3, 583.3).
    Tap({1920 / 2 - 40 - 150, 1080 / 2 - 160 - 45});
    EXPECT_TRUE(panel->settingsActive);
    Shot("shell");
    Tap(kMusic);
    EXPECT_TRUE(SLS::Data().MusicActive.Value());
    EXPECT_TRUE(game::SoundManager::CanPlayMusic());
    Tap(kClose);
    EXPECT_FALSE(panel->settingsActive);
    EXPECT_EQ(Errors(), "");
}
