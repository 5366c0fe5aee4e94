// The game's screens by keyboard and gamepad, on the content's shell and
// Level_1: every menu answers its keys, the keys steer nothing through a
// screen, and the pause screen stops the game.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_navigation.h"
#include "game/characters/monster_events.h"
#include "game/characters/player.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_ui.h"
#include "game/ui/hub_ui.h"
#include "game/ui/joystick.h"
#include "game/ui/lose_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/pause_ui.h"
#include "game/ui/settings_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"
#include "tests/harness/committed_level.h"

namespace {

using engine::Input;
using engine::Key;
using engine::PadButton;
using engine::Vec3;

// Game seconds per frame at normal time scale. Run turns seconds into frames with it, so 0.5 s is
// 25 frames and the 2.5 s allowed for a scene change is 125.
constexpr float kDt = 0.02f;

// The shell with Level_1 loaded, its start screen up.
class Shell {
  public:
    // Boots the whole game on a preference store held in memory. The level and store are prepared
    // before the runtime exists and the scene loads last. A constructor can't report failure
    // through ASSERT, so the outcome goes to ok_, which a test must check before it uses the
    // accessors below.
    Shell() {
        harness::PrepareCommittedLevel(store_, "Level_1");
        rt_ = std::make_unique<engine::Runtime>();
        Input::SetScreenSize({1280, 720});
        ok_ = static_cast<bool>(engine::SceneManager::LoadScene("Shell"));
        Run(0.5f);
        // An accepted load of the shell is not enough: the level's own script must have appeared
        // within the 25 frames just run.
        ok_ = ok_ && game::GameScript::Instance.Get();
    }
    // Input, scene sources, save data and preferences are process-wide, so they are put back here
    // for the next Shell. The runtime goes first, while the store is still alive, and the
    // preferences let go of the store before the member itself is destroyed.
    ~Shell() {
        Input::Reset();
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }
    // The destructor resets process-wide state, so a copy would pull that state from under the
    // other object.
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    bool ok() const { return ok_; }
    // A key set by SetKey stays down through these frames until it is set to false, which lets a
    // test steer for a whole Run.
    void Frame() {
        Input::NewFrame();
        rt_->Step(kDt);
    }
    void Run(float seconds) {
        // The added half rounds to the nearest frame where the cast alone would cut down: 0.035 s
        // is 1.75 steps and gives 2 frames, not 1.
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); ++i) Frame();
    }
    // One press and release, a frame each, then a moment for what it starts.
    void Press(Key k) {
        // The key changes between NewFrame and Step, so the step sees it as new in that frame. The
        // release has its own frame, so the same key can be pressed again at once. Only these two
        // frames run: a caller waiting for a scene or a screen must Run further.
        Input::NewFrame();
        Input::SetKey(k, true);
        rt_->Step(kDt);
        Input::NewFrame();
        Input::SetKey(k, false);
        rt_->Step(kDt);
    }
    // The window loses (or regains) the focus during a frame.
    void Focus(bool focused) {
        Input::NewFrame();
        Input::SetFocus(focused);
        rt_->Step(kDt);
    }
    void Press(PadButton b) {
        Input::NewFrame();
        Input::SetPadButton(b, true);
        rt_->Step(kDt);
        Input::NewFrame();
        Input::SetPadButton(b, false);
        rt_->Step(kDt);
    }

    game::MainUI* ui() const { return game::MainScript::Instance->UI.Get(); }
    game::GameUI* hud() const { return engine::FindObjectOfType<game::GameUI>(); }
    // False too when no HUD is found, so true means that the level is there and its overlay is
    // active.
    bool StartScreenUp() const { return hud() && hud()->Container->activeSelf(); }
    game::PauseUI* pause() const { return game::PauseUI::Current(); }
    Vec3 PlayerAt() const { return game::Player::Instance->transform().position(); }
    // Goes through the button's click event and not through a key, so the cases for later screens
    // don't depend on the start screen's key handling.
    void TapPlay() {
        hud()->play->onClick.Invoke();
        Frame();
    }

  private:
    // Declared before rt_ so that it outlives it: members are destroyed in reverse order.
    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
    bool ok_ = false;
};

// A key or a pad button, as the table names it.
struct Press {
    const char* name;
    // Takes the Shell so that an entry can be one key or a whole sequence with waiting time, as
    // for PauseQuit.
    std::function<void(Shell&)> press;
};
Press K(const char* name, Key k) {
    return {name, [k](Shell& s) { s.Press(k); }};
}
Press P(const char* name, PadButton b) {
    return {name, [b](Shell& s) { s.Press(b); }};
}

// One screen and the ways to answer it. For each press the test boots a new Shell, calls arrive,
// presses, runs one more frame and asks done. Since done gets the Shell, it may run further frames
// before it judges.
struct MenuCase {
    const char* screen;
    std::vector<Press> presses;          // each works on its own
    std::function<void(Shell&)> arrive;  // brings the screen up
    std::function<bool(Shell&)> done;    // the press did what the screen's button does
};

const std::vector<MenuCase>& Cases() {
    static const std::vector<MenuCase> cases = {
        {"StartScreenPlay",
         {K("Enter", Key::Enter), K("Space", Key::Space), P("PadA", PadButton::A)},
         [](Shell& s) { ASSERT_TRUE(s.StartScreenUp()); },
         [](Shell& s) { return !s.StartScreenUp(); }},
        {"WinNext",
         {K("Enter", Key::Enter), K("Space", Key::Space), P("PadA", PadButton::A)},
         [](Shell& s) {
             s.TapPlay();
             game::GameScript::Instance->WinGame();
             s.Run(0.5f);
             ASSERT_TRUE(s.ui()->winUI->Container->activeSelf());
         },
         [](Shell& s) {
             // The level number tells Next from a mere close: it has moved from 1 to 2.
             return game::SLS::Data().Level.Value() == 2 && !s.ui()->winUI->Container->activeSelf();
         }},
        {"LoseTryAgain",
         {K("Enter", Key::Enter), K("Space", Key::Space), P("PadA", PadButton::A)},
         [](Shell& s) {
             s.TapPlay();
             game::GameScript::Instance->LoseGame();
             s.Run(0.5f);
             ASSERT_TRUE(s.ui()->loseUI->Container->activeSelf());
         },
         [](Shell& s) {
             // A retry counts a second start while the level number stays at 1, which sets it
             // apart from Next.
             return game::SLS::Data().LevelCountAnalytic.Value() == 2 &&
                    game::SLS::Data().Level.Value() == 1 &&
                    !s.ui()->loseUI->Container->activeSelf();
         }},
        {"SettingsClose",
         {K("Escape", Key::Escape), P("PadB", PadButton::B)},
         [](Shell& s) {
             ASSERT_TRUE(game::SettingsUI::OpenSettings());
             s.Frame();
         },
         [](Shell& s) {
             // Closed, and the start screen under it is still there.
             return !game::SettingsUI::Current()->settingsActive && s.StartScreenUp();
         }},
        {"PauseResume",
         {K("Escape", Key::Escape), P("PadB", PadButton::B), K("P", Key::P),
          P("PadStart", PadButton::Start)},
         [](Shell& s) {
             s.TapPlay();
             // Press has released Escape by the time it returns, so the Escape under test counts
             // as a new press and closes the screen it opened here.
             s.Press(Key::Escape);
             ASSERT_TRUE(s.pause()->paused());
         },
         [](Shell& s) {
             // The flag, the visible screen and the clock are checked apart, since a resume that
             // missed one would leave the game half stopped.
             return !s.pause()->paused() && !s.pause()->root->activeSelf() &&
                    engine::Time::timeScale() == 1;
         }},
        {"PauseQuit",
         {{"DownDownEnter",
           [](Shell& s) {
               s.Press(Key::Down);
               s.Press(Key::Down);
               s.Press(Key::Enter);
               // Leaving for the hub swaps scenes, so this entry waits 125 frames itself; the
               // single frame the test adds would be too few.
               s.Run(2.5f);
           }},
          {"PadDownDownA",
           [](Shell& s) {
               s.Press(PadButton::DpadDown);
               s.Press(PadButton::DpadDown);
               s.Press(PadButton::A);
               s.Run(2.5f);
           }}},
         [](Shell& s) {
             s.TapPlay();
             s.Press(PadButton::Start);
             ASSERT_TRUE(s.pause()->paused());
         },
         [](Shell& s) {
             return engine::SceneManager::GetSceneByName("Hub") &&
                    !engine::SceneManager::GetSceneByName("Level_1") && !s.pause()->paused();
         }},
        {"ShopBack",
         {K("Escape", Key::Escape), P("PadB", PadButton::B)},
         [](Shell& s) {
             // The HUD's shop button leads to the hub scene, hence the wait; the shop itself is a
             // panel in that scene.
             s.hud()->shop->onClick.Invoke();
             s.Run(2.5f);
             auto* hub = engine::FindObjectOfType<game::HubUI>();
             ASSERT_TRUE(hub);
             hub->ShopButton->onClick.Invoke();
             s.Frame();
             ASSERT_TRUE(hub->marketUI->Container->activeSelf());
         },
         [](Shell&) {
             auto* hub = engine::FindObjectOfType<game::HubUI>();
             // The hub must still be loaded: one press of back closes the shop and goes no
             // further.
             return hub && !hub->marketUI->Container->activeSelf() &&
                    engine::SceneManager::GetSceneByName("Hub");
         }},
        {"HubBack",
         {K("Escape", Key::Escape), P("PadB", PadButton::B)},
         [](Shell& s) {
             s.hud()->shop->onClick.Invoke();
             s.Run(2.5f);
             ASSERT_TRUE(engine::SceneManager::GetSceneByName("Hub"));
             // The shop opens with the hub; its close button is the first back.
             auto* hub = engine::FindObjectOfType<game::HubUI>();
             ASSERT_TRUE(hub);
             // With the shop still open, the press under test would only close the shop and
             // Level_1 would never come back.
             if (hub->marketUI->Container->activeSelf()) hub->marketUI->exit->onClick.Invoke();
             s.Frame();
             ASSERT_FALSE(hub->marketUI->Container->activeSelf());
         },
         [](Shell& s) {
             // The press only starts the way back to the level, so the wait for the scenes to
             // change is made here.
             s.Run(2.5f);
             return engine::SceneManager::GetSceneByName("Level_1") &&
                    !engine::SceneManager::GetSceneByName("Hub");
         }},
    };
    return cases;
}

TEST(MenuKeys, EveryScreenAnswersItsKeysAndPadButtons) {
    for (const MenuCase& c : Cases()) {
        for (const Press& p : c.presses) {
            SCOPED_TRACE(std::string(c.screen) + " by " + p.name);
            // A new Shell for every press, as a win or a retry changes the save that done reads.
            Shell s;
            ASSERT_TRUE(s.ok());
            c.arrive(s);
            // A failed ASSERT inside arrive only leaves that lambda, so the loop has to look for
            // the failure itself.
            if (::testing::Test::HasFatalFailure()) return;
            p.press(s);
            s.Frame();
            EXPECT_TRUE(c.done(s)) << c.screen << " did not answer " << p.name;
        }
    }
}

TEST(MenuKeys, TheFocusedButtonIsTheScreensMainOne) {
    Shell s;
    ASSERT_TRUE(s.ok());
    s.Press(Key::Down);  // shows the focus
    ASSERT_TRUE(engine::ui::FocusNavigation::highlightShown());
    // The first Down brings out the highlight without moving on: the focus is still on play, not
    // on a button below it.
    EXPECT_EQ(engine::ui::FocusNavigation::focused(), s.hud()->play.Get());
}

// The event takes a plain function, and the same address removes it again. Such a function
// captures nothing, so the count is global and the test zeroes it first.
int sightings = 0;
void CountSighting() {
    ++sightings;
}

TEST(MenuKeys, KeysAndStickBeforePlayMoveNothing) {
    Shell s;
    ASSERT_TRUE(s.ok());
    sightings = 0;
    game::MonsterEvents::OnSeePlayer.Add(&CountSighting);
    // Also the origin for the last check, which measures the walk after play from the same spot.
    const Vec3 start = s.PlayerAt();
    // Every way to steer, held under the start screen.
    for (Key k : {Key::Right, Key::D, Key::Up, Key::W}) {
        Input::SetKey(k, true);
        s.Run(1.0f);
        // Read while the key is still down; after the release a zero direction would prove
        // nothing.
        EXPECT_EQ(game::Joystick::Instance->Direction(), engine::Vec2(0, 0));
        Input::SetKey(k, false);
    }
    Input::SetGamepad(true, {1, 0});
    s.Run(1.0f);
    EXPECT_EQ(game::Joystick::Instance->Direction(), engine::Vec2(0, 0));
    Input::SetGamepad(true, {0, 0});
    s.Run(0.2f);
    game::MonsterEvents::OnSeePlayer.Remove(&CountSighting);
    // The small allowance is for a body that settles; the walk after play must exceed 0.2, four
    // times as much.
    EXPECT_LT(glm::length(s.PlayerAt() - start), 0.05f) << "the player walked under the screen";
    EXPECT_EQ(sightings, 0) << "a monster reacted";
    EXPECT_FALSE(s.ui()->loseUI->Container->activeSelf());
    EXPECT_TRUE(s.StartScreenUp());

    // Once PLAY is tapped the same keys steer.
    s.TapPlay();
    Input::SetKey(Key::Right, true);
    s.Run(0.5f);
    EXPECT_GT(game::Joystick::Instance->Direction().x, 0.5f);
    Input::SetKey(Key::Right, false);
    s.Frame();
    EXPECT_GT(glm::length(s.PlayerAt() - start), 0.2f) << "the keys steer after PLAY";
}

TEST(MenuKeys, PauseFreezesGameTimeAndResumes) {
    Shell s;
    ASSERT_TRUE(s.ok());
    s.TapPlay();
    // Held across the pause and the resume, so one key shows both that the pause blocks steering
    // and that it returns without a new press.
    Input::SetKey(Key::Right, true);
    s.Run(0.3f);
    // The first steps may have entered the tutorial's slow motion: the pause
    // gives back whatever scale it found.
    const float scaleBefore = engine::Time::timeScale();
    // Must be above zero, as it divides the running time further down.
    ASSERT_GT(scaleBefore, 0);
    s.Press(Key::Escape);  // Right stays held
    ASSERT_TRUE(s.pause()->paused());
    EXPECT_TRUE(s.pause()->root->activeSelf());
    const float gameTime = engine::Time::time();
    const Vec3 at = s.PlayerAt();
    s.Run(1.0f);
    EXPECT_EQ(engine::Time::timeScale(), 0);
    // Exact equality is right here: the 50 frames ran at scale 0, so nothing was added to the
    // clock.
    EXPECT_EQ(engine::Time::time(), gameTime) << "the game clock stands";
    EXPECT_LT(glm::length(s.PlayerAt() - at), 1e-3f) << "the level gets no input";
    EXPECT_EQ(game::Joystick::Instance->Direction(), engine::Vec2(0, 0));
    // The checks on sound apply only where an audio system is found.
    if (auto* audio = engine::AudioSystem::Find()) {
        EXPECT_TRUE(audio->paused());
    }

    s.Press(Key::Escape);
    EXPECT_FALSE(s.pause()->paused());
    EXPECT_EQ(engine::Time::timeScale(), scaleBefore);
    // Frames are counted in unscaled time, so the division gives half a second of game time at the
    // scale found: at 0.5 it runs 1 s, 50 frames, which add 0.5 s. The check below asks for 0.4 to
    // leave some room.
    s.Run(0.5f / scaleBefore);
    Input::SetKey(Key::Right, false);
    EXPECT_GT(engine::Time::time(), gameTime + 0.4f) << "time runs again";
    EXPECT_GT(glm::length(s.PlayerAt() - at), 0.2f) << "the held key steers again";
    if (auto* audio = engine::AudioSystem::Find()) {
        EXPECT_FALSE(audio->paused());
    }
}

TEST(MenuKeys, LosingTheFocusPausesAPlayedLevelOnly) {
    Shell s;
    ASSERT_TRUE(s.ok());
    // The start screen is no play: nothing to pause, the screen stays.
    s.Focus(false);
    EXPECT_FALSE(s.pause()->paused());
    s.Focus(true);
    s.TapPlay();
    s.Focus(false);
    EXPECT_TRUE(s.pause()->paused()) << "focus loss shows the pause screen";
    EXPECT_TRUE(s.pause()->root->activeSelf());
    s.Focus(true);
    // Half a second with the focus back shows that regaining it does not resume the game, not even
    // some frames later.
    s.Run(0.5f);
    EXPECT_TRUE(s.pause()->paused()) << "it waits for the player";
}

TEST(MenuKeys, EscapeOnTheStartAndEndScreensDoesNotPause) {
    Shell s;
    ASSERT_TRUE(s.ok());
    s.Press(Key::Escape);
    EXPECT_FALSE(s.pause()->paused());
    s.TapPlay();
    game::GameScript::Instance->LoseGame();
    s.Run(0.5f);
    // The gamepad's turn: Start pauses during play, as PauseQuit relies on, but must leave the
    // lose screen up here.
    s.Press(PadButton::Start);
    EXPECT_FALSE(s.pause()->paused());
    EXPECT_TRUE(s.ui()->loseUI->Container->activeSelf());
}

}  // namespace
