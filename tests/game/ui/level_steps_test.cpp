// The order in which a level's first frame and its two ends change the pieces
// around the level controller (the HUD, the shell's screens and hint, the
// joystick, the fog, the player and the sounds), on the content's shell and
// Level_1. Each piece is watched by a probe that writes a line when its object
// is switched on or off, with what the other pieces look like at that moment.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../common/shell_content_fixture.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "engine/serial/content.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/audio/sound_manager.h"
#include "game/characters/player.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/coin_effect.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/joystick.h"
#include "game/ui/lose_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"

using engine::SceneManager;

namespace {

class Probe : public engine::Component {
  public:
    std::string what;
    std::function<void(const std::string&)> note;
    void OnEnable() override {
        if (note) note(what + " on");
    }
    void OnDisable() override {
        if (note) note(what + " off");
    }
};

struct LevelSteps : shell_test::ShellContent {
    std::vector<std::string> seen;
    bool starting = false;  // the first frame's lines carry the display texts

    void SetUp() override {
        // The content's own Level_1 as the fixture's level.
        std::ifstream file(engine::Content::ScenePath("Level_1"));
        std::stringstream text;
        text << file.rdbuf();
        ASSERT_FALSE(text.str().empty());
        Boot("level_steps_level_1.json", text.str());
        SceneManager::sceneLoaded().Add(this, [this](engine::Scene* s, engine::LoadSceneMode) {
            if (s->name() == "Level_1") WatchTheStart();
        });
        game::SoundManager::StopAllSoundNow().Add(this, [this] { Note("stop all"); });
        game::SoundManager::PlaySomeSoundOnce().Add(
            this, [this](game::SoundType t) { Note(game::ToString(t)); });
        game::SoundManager::PlaySomeSoundContinuous().Add(
            this, [this](game::SoundType, std::function<bool()>) { Note("music"); });
        game::GameScript::OnFinishGame.Add(this, [this] { Note("finish"); });
        ASSERT_TRUE(SceneManager::LoadScene("Shell"));
        Step(3);
        starting = false;
        ASSERT_TRUE(game::GameScript::Instance);
        ASSERT_TRUE(Hud());
    }
    void TearDown() override {
        SceneManager::sceneLoaded().Remove(this);
        game::SoundManager::StopAllSoundNow().Remove(this);
        game::SoundManager::PlaySomeSoundOnce().Remove(this);
        game::SoundManager::PlaySomeSoundContinuous().Remove(this);
        game::GameScript::OnFinishGame.Remove(this);
        ShellContent::TearDown();
    }

    game::MainUI* Shell() const { return game::MainScript::Instance->UI.Get(); }
    game::GameUI* Hud() const {
        engine::Scene* level = SceneManager::GetSceneByName("Level_1");
        if (!level) return nullptr;
        for (engine::GameObject* root : level->GetRootGameObjects())
            if (auto* hud = root->GetComponentInChildren<game::GameUI>(true)) return hud;
        return nullptr;
    }

    // A line with the state of the pieces that change without an object
    // switching: the display's texts, the stars handed over, the player's body.
    void Note(const std::string& line) {
        std::string out = line;
        if (starting) {
            game::OtherItemsUI* items = Hud()->otherItemsUI.Get();
            if (items->countText->text() == "0/6") out += " |coins";
            if (Shell()->gamePanelUI->levelText->text() == "Level 1") out += " |level";
        }
        if (log->Contains("Coin progress")) out += " |progress";
        if (game::MainScript::Instance && Shell() && Shell()->winUI && Shell()->winUI->coinEffect &&
            Shell()->winUI->coinEffect->starsCount > 0)
            out += " |stars";
        if (game::Player* p = game::Player::Instance.Get())
            if (p->_rb && p->_rb->isKinematic()) out += " |kinematic";
        seen.push_back(out);
    }

    void Watch(engine::GameObject* go, const std::string& what) {
        ASSERT_TRUE(go) << what;
        auto* probe = go->AddComponent<Probe>();
        probe->what = what;
        probe->note = [this](const std::string& line) { Note(line); };
    }
    // Before the first frame: every piece it sets is put the other way first.
    void WatchTheStart() {
        game::GameUI* hud = Hud();
        ASSERT_TRUE(hud && game::Joystick::Instance);
        game::OtherItemsUI* items = hud->otherItemsUI.Get();
        items->AvalibeKey->gameObject()->SetActive(true);
        items->HideKey->gameObject()->SetActive(false);
        items->countText->SetText("-");
        Shell()->gamePanelUI->levelText->SetText("-");
        game::Joystick::Instance->gameObject()->SetActive(false);
        Watch(game::Joystick::Instance->gameObject(), "joystick");
        Watch(items->AvalibeKey->gameObject(), "key");
        Watch(items->HideKey->gameObject(), "missing key");
        seen.clear();
        starting = true;
    }
    void WatchTheEnd() {
        game::GameUI* hud = Hud();
        Watch(Shell()->holdToMove->Container.Get(), "hint");
        Watch(hud->otherItemsUI->CoinIcon->gameObject(), "coin icon");
        Watch(game::FogOfWarManager::INSTANCE->gameObject(), "fog");
        // The joystick is watched from before the first frame.
        Watch(Shell()->winUI->Container.Get(), "win screen");
        Watch(Shell()->loseUI->Container.Get(), "lose screen");
        Watch(hud->miniMapUI->Container.Get(), "mini-map");
        seen.clear();
    }
    // The player has tapped play, so the hint is up when the level ends.
    void Play() {
        Hud()->play->onClick.Invoke();
        Step(2);
        ASSERT_TRUE(Shell()->holdToMove->Container->activeSelf());
    }
};

TEST_F(LevelSteps, TheFirstFrameStopsTheSoundsSetsTheDisplaysAndThenStartsTheMusic) {
    EXPECT_EQ(seen, (std::vector<std::string>{"stop all", "joystick on", "key off",
                                              "missing key on", "music |coins |level"}));
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelSteps, AWinEndsTheHintHidesTheCountStopsTheFogAndInputThenShowsTheScreen) {
    Play();
    WatchTheEnd();
    game::GameScript::Instance->WinGame();
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "hint off", "coin icon off", "fog off", "finish", "joystick off", "win screen on",
                  "mini-map off |progress |stars", "stop all |progress |stars |kinematic",
                  "Win |progress |stars |kinematic"}));
    // A look at the screen once the reward has flown (with a GPU).
    Step(120);
    Shot("level_steps_win.png");
    EXPECT_EQ(Errors(), "");
}

TEST_F(LevelSteps, ALossRunsTheSameStepsWithTheLoseScreenAndNoStars) {
    Play();
    WatchTheEnd();
    game::GameScript::Instance->LoseGame();
    EXPECT_EQ(seen, (std::vector<std::string>{"hint off", "coin icon off", "fog off", "finish",
                                              "joystick off", "lose screen on", "mini-map off",
                                              "stop all |kinematic", "Lose |kinematic"}));
    Step(30);
    Shot("level_steps_lose.png");
    EXPECT_EQ(Errors(), "");
}

}  // namespace
