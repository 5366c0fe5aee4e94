#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "../common/shell_content_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/graphics.h"
#include "engine/gpu/graphics_device.h"
#include "engine/gpu/image.h"
#include "engine/platform/input.h"
#include "engine/serial/scene_file.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"
#include "game/save/sdata.h"
#include "game/shell/load_screen.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/scene_loader.h"
#include "game/ui/coin_effect.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/lose_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/stars_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"

using engine::LogLevel;
using engine::SceneManager;

namespace {

// The content's shell over a stand-in Level_1 that holds only the level's interface.
struct HudContent : shell_test::ShellContent {
    void SetUp() override {
        Boot("hud_content_level.json", R"({"objects": [{"name": "HUD", "template": "GameUI"}]})");
        ASSERT_TRUE(SceneManager::LoadScene("Shell"));
        // Gives the shell a few frames to bring the level in and hide the load screen.
        Step(3);
    }

    // The stand-in level has no camera: the shot paints the screen first.
    void Shot(const std::string& name) {
        const engine::Color clear{0.23f, 0.3f, 0.36f, 1};
        ShellContent::Shot("hud_" + name + ".png", &clear);
    }
    // Returns null when there is no MainScript, so a test can assert on it before going further.
    game::MainUI* UI() const {
        return game::MainScript::Instance ? game::MainScript::Instance->UI.Get() : nullptr;
    }
    game::GameUI* Hud() const {
        engine::Scene* level = SceneManager::GetSceneByName("Level_1");
        if (!level) return nullptr;
        // Searches inactive children too and returns the first match, or null when the level is
        // not loaded or holds no GameUI.
        for (engine::GameObject* root : level->GetRootGameObjects())
            if (auto* hud = root->GetComponentInChildren<game::GameUI>(true)) return hud;
        return nullptr;
    }
};

}  // namespace

TEST_F(HudContent, TheShellLoadsItsScreensAndHidesTheCoverOnceTheLevelIsIn) {
    EXPECT_EQ(Errors(), "");
    ASSERT_TRUE(UI());
    EXPECT_TRUE(UI()->winUI && UI()->loseUI && UI()->gamePanelUI && UI()->SplashScreen);
    EXPECT_TRUE(UI()->holdToMove);
    EXPECT_EQ(game::MainScript::Instance->LevelsCount, 5);
    // The splash is transparent, not switched off, so its alpha is what tells that it no longer
    // covers the screen.
    EXPECT_FLOAT_EQ(UI()->SplashScreen->color().a, 0.0f);
    ASSERT_TRUE(game::LoadScreen::Instance);
    EXPECT_FALSE(game::LoadScreen::Instance->gameObject()->activeSelf());
    EXPECT_FALSE(UI()->winUI->Container->activeSelf());
    EXPECT_FALSE(UI()->loseUI->Container->activeSelf());
    EXPECT_EQ(UI()->winUI->starsUI->fillStars.size(), 3u);
    EXPECT_EQ(UI()->winUI->coinEffect->starPos.size(), 3u);
}

TEST_F(HudContent, TheLevelHudReadsLevelOneAndItsCoinCount) {
    game::GameUI* hud = Hud();
    ASSERT_TRUE(hud);
    game::GamePanelUI* panel = UI()->gamePanelUI.Get();
    panel->SetSetLevelText(game::SLS::Data().Level.Value());
    // The total comes first and the collected number second, so 5 and 3 read as 3/5.
    hud->otherItemsUI->SetCoins(5, 3);
    hud->otherItemsUI->SetAvalibeKey(false);
    Step(2);
    EXPECT_EQ(hud->_currentLevelText->text(), "LEVEL1");
    EXPECT_EQ(panel->levelText->text(), "Level 1");
    EXPECT_EQ(hud->otherItemsUI->countText->text(), "3/5");
    EXPECT_EQ(panel->coinText->text(), "0");
    Shot("start");

    // Invoking the event stands in for a click, and the steps after it give the container time to
    // be hidden.
    hud->play->onClick.Invoke();
    hud->otherItemsUI->SetAvalibeKey(true);
    Step(40);
    EXPECT_FALSE(hud->Container->activeSelf());
    Shot("play");
    hud->PlayFlashScreen();
    Step(35);
    Shot("flash");
    EXPECT_EQ(Errors(), "");
}

TEST_F(HudContent, TheWinAndLoseScreensShowTheirReward) {
    game::SLS::Data().Coins.SetValue(120);
    // The coins were set directly in the save data, so the panel is told to read them again before
    // the reward adds to them.
    UI()->gamePanelUI->UpdateText();
    engine::Scene* level = SceneManager::GetSceneByName("Level_1");
    ASSERT_TRUE(level);
    engine::GameObject* holder = level->CreateObject("Level");
    // This holder is not activated again. It only carries ObtainCoin for the win screen, which is
    // why Instance is assigned by hand below.
    holder->SetActive(false);
    auto* controller = holder->AddComponent<game::GameScript>();
    controller->ObtainCoin = 5;
    game::GameScript::Instance = controller;

    UI()->winUI->Show();
    UI()->winUI->GiveStars(2);
    // The waits of 16, 84 and 100 frames split the reward into three pictures: coins, stars and
    // the finished state. The wallet is checked after all 200, when 120 + 5 has been paid.
    Step(16);
    Shot("win_coins");
    Step(84);
    Shot("win_stars");
    Step(100);
    Shot("win_done");
    EXPECT_EQ(game::SLS::Data().Coins.Value(), 125);
    EXPECT_EQ(UI()->gamePanelUI->coinText->text(), "125");
    UI()->winUI->Hide();
    UI()->loseUI->Show();
    Step(2);
    Shot("lose");
    EXPECT_EQ(Errors(), "");
    // Instance is static, so it is cleared here and does not carry this test's controller into the
    // next one.
    game::GameScript::Instance.Reset();
}
