// The frame-rate display as the shell scene carries it: hidden, F3 shows the
// frames per second, a second F3 adds the detail, a third hides it; shown from
// the start when asked for (--fps).
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/text.h"
#include "game/save/sdata.h"
#include "game/shell/scene_loader.h"
#include "game/ui/fps.h"
#include "game/ui/fps_switch.h"
#include "game/world/game_script.h"
#include "tests/harness/committed_level.h"

namespace {

using engine::Input;
using engine::Key;

// 50 of these frames make the second that the display needs for a count.
constexpr float kDt = 0.02f;

// Runs the real shell scene over a prepared level. Load stands in for SetUp because each test
// chooses how the display starts, and it has to be called first: fps_ is null until then.
class ShellFps : public ::testing::Test {
  protected:
    void Load(bool showAtStart) {
        // The choice is static and has to be made before the shell scene loads.
        game::FPSSwitch::ShowAtStart(showAtStart);
        harness::PrepareCommittedLevel(store_, "Level_1");
        rt_ = std::make_unique<engine::Runtime>();
        ASSERT_TRUE(engine::SceneManager::LoadScene("Shell"));
        Run(2);
        ASSERT_TRUE(game::GameScript::Instance.Get());
        // The argument includes inactive objects; without it a display that starts hidden would
        // not be found.
        fps_ = engine::FindObjectOfType<game::FPS>(true);
        ASSERT_NE(fps_, nullptr);
    }
    void TearDown() override {
        // Static state again, put back so the next test starts with the display hidden.
        game::FPSSwitch::ShowAtStart(false);
        Input::Reset();
        // The runtime goes while the save data and the store it may use are still there.
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            Input::NewFrame();
            rt_->Step(kDt);
        }
    }
    // Press and release take a frame each, so the next call is a new press and not a held key.
    void PressF3() {
        Input::NewFrame();
        Input::SetKey(Key::F3, true);
        rt_->Step(kDt);
        Input::NewFrame();
        Input::SetKey(Key::F3, false);
        rt_->Step(kDt);
    }
    static bool Shown(const engine::Ref<engine::ui::Text>& label) {
        return label && label->gameObject()->activeInHierarchy();
    }
    // What the display shows: nothing, the count, or the count with the detail.
    const char* Showing() const {
        if (!fps_->gameObject()->activeInHierarchy()) return "hidden";
        if (!Shown(fps_->everySecondText)) return "no count";
        const bool detail = Shown(fps_->everyFrameText) && Shown(fps_->detailsText);
        // With showDetail set, a single missing label makes detail false, and the mismatch is
        // reported instead of passing as the plain count.
        if (detail != fps_->showDetail) return "detail labels out of step";
        return detail ? "count and detail" : "count";
    }

    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
    game::FPS* fps_ = nullptr;
};

TEST_F(ShellFps, HiddenUntilF3ThenTheDetailThenHiddenAgain) {
    Load(false);
    EXPECT_STREQ(Showing(), "hidden");
    PressF3();
    EXPECT_STREQ(Showing(), "count");
    Run(50);
    EXPECT_FALSE(fps_->everySecondText->text().empty()) << "a second was counted";
    PressF3();
    EXPECT_STREQ(Showing(), "count and detail");
    Run(50);
    EXPECT_FALSE(fps_->detailsText->text().empty());
    PressF3();
    EXPECT_STREQ(Showing(), "hidden");
    // After a full round the display comes back without the detail.
    PressF3();
    EXPECT_STREQ(Showing(), "count");
}

TEST_F(ShellFps, AskedForAtStartItShowsTheCountFromTheFirstFrame) {
    Load(true);
    EXPECT_STREQ(Showing(), "count");
    // Starting visible changes only the entry point: the next press adds the detail as usual.
    PressF3();
    EXPECT_STREQ(Showing(), "count and detail");
}

}  // namespace
