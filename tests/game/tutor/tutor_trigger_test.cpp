// Tutorial triggers in a tiny level built in code: a level controller whose
// interface holds the tutorial text, trigger volumes with arrows, the player
// and a companion stand-in, both kinematic bodies the test teleports.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/text.h"
#include "game/characters/player.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/ui/game_ui.h"
#include "game/world/game_script.h"
#include "game/world/tutor_trigger.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// At 0.02 s a frame, 50 frames make one real second; the frame counts in the tests rest on this.
constexpr float kDt = 0.02f;
// Far from every trigger.
constexpr Vec3 kAway{0, 0, -40};

// The time scale, the save data, the preference store and the two Instance references are
// process-wide, so SetUp puts them in a known state and TearDown undoes them. A test first sets
// any saved state, then calls BuildLevel, then adds its triggers, because Trigger and Body create
// their objects in the scene that BuildLevel makes.
class Tutor : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        // The in-memory store goes in before the save data is reset, so the data read afterwards
        // comes from this fixture's own store.
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        // Trigger and Body look layers up by name, so the table has to be loaded before either
        // runs.
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        engine::Time::SetTimeScale(1);
    }
    void TearDown() override {
        game::GameScript::Instance.Reset();
        game::Player::Instance.Reset();
        // A test may end in the middle of a slow motion, and the next one must not inherit that
        // time scale.
        engine::Time::SetTimeScale(1);
        game::SLS::ResetForTests();
        // The store is a member of the fixture and dies with it, so the global pointer to it is
        // cleared first.
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // The level; call after the saved tutorial state is set.
    void BuildLevel() {
        scene = engine::SceneManager::CreateScene("Level_1");
        GameObject* ui = scene->CreateObject("HUD");
        auto* gameUI = ui->AddComponent<game::GameUI>();
        text = ui->CreateChild("TutorText");
        // Hidden to begin with, so that finding it active later can only be a trigger's doing.
        text->SetActive(false);
        label = text->CreateChild("Label")->AddComponent<engine::ui::Text>();
        label->SetText("Hold and drag anywhere to move");
        gameUI->TutorText = text;
        GameObject* level = scene->CreateObject("Level");
        // The object stays inactive until its UI is assigned, so the controller does not become
        // active without its interface.
        level->SetActive(false);
        level->AddComponent<game::GameScript>()->UI = gameUI;
        level->SetActive(true);
        player = Body("Player", true);
        companion = Body("Zorelle", false);
    }

    // A trigger volume 3 m wide at `at`, its arrow authored the other way round
    // from what the first frame should make of it.
    game::TutorTrigger* Trigger(const std::string& name, Vec3 at, bool stop, bool finish,
                                bool arrowAuthored = false) {
        GameObject* o = scene->CreateObject(name);
        // Kept inactive until the collider, flags, text and arrow are all in place.
        o->SetActive(false);
        o->transform().SetPosition(at);
        o->SetLayer(engine::Layers::NameToLayer("Trigger"));
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        // Raising the centre by half the height puts the bottom at the trigger's own height. A
        // trigger at x = 10 covers x from 8.5 to 11.5 and y from 0 to 3, so triggers 10 m apart do
        // not overlap.
        box->SetCenter({0, 1.5f, 0});
        box->SetSize({3, 3, 3});
        auto* t = o->AddComponent<game::TutorTrigger>();
        t->StopTime = stop;
        t->FinishTutor = finish;
        t->text = name + " says hello";
        GameObject* arrow = o->CreateChild("Arrow");
        arrow->SetActive(arrowAuthored);
        t->Arrow = arrow;
        o->SetActive(true);
        return t;
    }

    // Player and companion get the same body and collider. They differ in the Player component and
    // the layer, which is what the test with the companion depends on.
    GameObject* Body(const char* name, bool isPlayer) {
        GameObject* o = scene->CreateObject(name);
        o->SetActive(false);
        o->transform().SetPosition(kAway);
        auto* rb = o->AddComponent<engine::RigidBody>();
        // Kinematic and without gravity, the body stays exactly where MoveTo puts it.
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->SetCenter({0, 1, 0});
        c->SetRadius(0.4f);
        c->SetHeight(1.8f);
        if (isPlayer) {
            o->AddComponent<game::Player>();
            o->SetLayer(engine::Layers::NameToLayer("Hand"));  // the player's layer
        }
        o->SetActive(true);
        return o;
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.Step(kDt);
    }
    // Teleports a body and runs frames until the physics has seen it there
    // (a fixed step runs at least once every 10 frames in slow motion).
    void MoveTo(GameObject* body, Vec3 at) {
        body->transform().SetPosition(at);
        // At a time scale of 0.1 a frame brings 0.02 * 0.1 = 0.002 s of game time, so ten frames
        // add up to 0.02 s. Twelve leave two to spare.
        Step(12);
    }
    // The limit lies well between the two speeds in use, 0.1 and 1, so rounding cannot tip the
    // answer.
    bool Slow() const { return engine::Time::timeScale() < 0.5f; }
    // Frames until the time scale is back to 1 (at most `limit`).
    int FramesUntilNormalSpeed(int limit = 400) {
        int n = 0;
        // Returns 0 when the game is not slow. The limit keeps a slow motion that does not end
        // from hanging the test: 400 frames are 8 real seconds, twice the expected length, so the
        // upper bounds in the tests then fail.
        while (Slow() && n < limit) {
            Step();
            ++n;
        }
        return n;
    }
    // Shows what reached the store, not just what sits in memory. The reset drops the loaded data,
    // so don't use a reference to it taken earlier.
    int SavedTutorDone() {
        game::SLS::ResetForTests();  // read back from the store, as the next launch
        return game::SLS::Data().TutorDone.Value();
    }

    // Members are destroyed in reverse order, so the store goes before the runtime; TearDown has
    // detached it by then.
    engine::Runtime rt;
    engine::MemoryPreferenceStore store;
    // Plain pointers into the scene, which owns the objects. Each BuildLevel call overwrites them.
    engine::Scene* scene = nullptr;
    GameObject* text = nullptr;
    engine::ui::Text* label = nullptr;
    GameObject* player = nullptr;
    GameObject* companion = nullptr;
};

TEST_F(Tutor, ArrowShowsOnTheFirstFrameOnlyWhileTheTutorialIsNotFinished) {
    // Only the value 1 counts as finished: 2 must show the arrow just as 0 does.
    const struct {
        int tutorDone;
        bool shown;
    } cases[] = {{0, true}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tutorDone);
        game::SLS::Data().TutorDone.SetValue(c.tutorDone);
        BuildLevel();
        game::TutorTrigger* t = Trigger("Exit", {0, 0, 0}, true, false, !c.shown);
        Step(1);
        EXPECT_EQ(t->Arrow->activeSelf(), c.shown);
        // The next case builds a scene of the same name, so this one is unloaded first and gets
        // two frames to go.
        engine::SceneManager::UnloadSceneAsync(scene);
        Step(2);
    }
}

TEST_F(Tutor, PlayerEntrySlowsTheGameToATenthForFourRealSecondsWithTheTextOnce) {
    BuildLevel();
    Trigger("Doorway", {0, 0, 0}, true, false);
    Step(2);
    MoveTo(player, {0, 0, 0});
    ASSERT_TRUE(Slow());
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    EXPECT_TRUE(text->activeSelf());
    EXPECT_EQ(label->text(), "Doorway says hello");
    // 4 real seconds of 0.02 s frames in all, 12 of them already run.
    const int rest = FramesUntilNormalSpeed();
    // The accepted range is 187 to 190 frames, which leaves room for the frame on which the
    // physics noticed the entry. Four seconds of game time would take 2000 frames at this speed
    // and run into the limit of 400.
    EXPECT_GE(rest, 200 - 12 - 1);
    EXPECT_LE(rest, 200 - 12 + 2);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_FALSE(text->activeSelf());

    // Standing on, leaving and coming back: no second slow motion.
    Step(20);
    MoveTo(player, kAway);
    MoveTo(player, {0, 0, 0});
    Step(20);
    EXPECT_FALSE(Slow());
    EXPECT_FALSE(text->activeSelf());
    // Slowing the game alone does not finish the tutorial; that takes FinishTutor.
    EXPECT_EQ(SavedTutorDone(), 0);
}

TEST_F(Tutor, CollidersWithoutAPlayerAreIgnored) {
    BuildLevel();
    // Both flags are set, so a wrong reaction of either kind would show.
    Trigger("Exit", {0, 0, 0}, true, true);
    Step(2);
    MoveTo(companion, {0, 0, 0});
    Step(10);
    EXPECT_FALSE(Slow());
    EXPECT_FALSE(text->activeSelf());
    EXPECT_EQ(SavedTutorDone(), 0);
}

TEST_F(Tutor, AFinishedTutorialSilencesLaterTriggersWhileARunningSlowMotionRunsOn) {
    BuildLevel();
    game::TutorTrigger* first = Trigger("First", {0, 0, 0}, true, false);
    Trigger("Finish", {10, 0, 0}, false, true);
    game::TutorTrigger* later = Trigger("Later", {20, 0, 0}, true, true);
    Step(2);
    MoveTo(player, {0, 0, 0});
    ASSERT_TRUE(Slow());
    MoveTo(player, {10, 0, 0});
    EXPECT_EQ(game::SLS::Data().TutorDone.Value(), 1);
    // The slow motion begun before goes on to its end; the arrows stay as they were.
    EXPECT_TRUE(Slow());
    EXPECT_TRUE(text->activeSelf());
    EXPECT_TRUE(first->Arrow->activeSelf());
    EXPECT_TRUE(later->Arrow->activeSelf());
    const int rest = FramesUntilNormalSpeed();
    // Two MoveTo calls have used 24 frames, so 175 to 178 remain. A restart of the four seconds at
    // the second trigger would exceed that.
    EXPECT_GE(rest, 200 - 24 - 1);
    EXPECT_LE(rest, 200 - 24 + 2);
    EXPECT_FALSE(text->activeSelf());

    MoveTo(player, {20, 0, 0});
    Step(10);
    EXPECT_FALSE(Slow());
    EXPECT_FALSE(text->activeSelf());
    // Both flags are set on this trigger, yet the entry left no mark on it, because the tutorial
    // was already finished.
    EXPECT_FALSE(later->itStopTime);
    EXPECT_EQ(SavedTutorDone(), 1);
}

TEST_F(Tutor, BothFlagsOnOneTriggerSlowTheGameAndFinishTheTutorialOnOneEntry) {
    BuildLevel();
    game::TutorTrigger* t = Trigger("Exit", {0, 0, 0}, true, true);
    Step(2);
    MoveTo(player, {0, 0, 0});
    EXPECT_TRUE(Slow());
    EXPECT_TRUE(text->activeSelf());
    EXPECT_TRUE(t->itStopTime);
    // The finish is saved at once, while the slow motion is still running.
    EXPECT_EQ(SavedTutorDone(), 1);
    FramesUntilNormalSpeed();
    EXPECT_FALSE(Slow());
}

TEST_F(Tutor, ALevelWithoutTutorialTextStillSlowsDownAndWarns) {
    BuildLevel();
    // Taken away after the level is built, so the controller is valid and only the text is
    // missing.
    dynamic_cast<game::GameUI*>(game::GameScript::Instance->UI.Get())->TutorText = nullptr;
    engine::LogCapture log;
    Trigger("Exit", {0, 0, 0}, true, false);
    Step(2);
    MoveTo(player, {0, 0, 0});
    EXPECT_TRUE(Slow());
    // Exactly one warning for one entry; the capture starts before the trigger exists, so an
    // earlier one would be counted too.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no tutorial text"), 1);
    FramesUntilNormalSpeed();
    EXPECT_FALSE(Slow());
}

TEST_F(Tutor, TheAuthoredTriggerShowsItsArrowAndSlowsTheGameWhenThePlayerWalksIn) {
    BuildLevel();
    // Instantiate is given no scene, so the level is made the active one beforehand.
    engine::SceneManager::SetActiveScene(scene);
    GameObject* o = engine::TemplateLibrary::Current().Instantiate("TutorTrigger");
    ASSERT_TRUE(o);
    auto* t = o->GetComponent<game::TutorTrigger>();
    ASSERT_TRUE(t && t->Arrow);
    EXPECT_FALSE(t->StopTime || t->FinishTutor);  // the level sets the flags
    t->StopTime = true;
    Step(2);
    EXPECT_TRUE(t->Arrow->activeSelf());
    EXPECT_TRUE(t->Arrow->Find("Model/Shaft"));
    // Off the centre on both axes, so the authored volume has to reach at least this far.
    MoveTo(player, {0.8f, 0, -0.8f});
    EXPECT_TRUE(Slow());
    EXPECT_TRUE(text->activeSelf());
    EXPECT_EQ(label->text(), "Hold and drag anywhere to move");  // no line of its own
    FramesUntilNormalSpeed();
    EXPECT_FALSE(text->activeSelf());
}

}  // namespace
