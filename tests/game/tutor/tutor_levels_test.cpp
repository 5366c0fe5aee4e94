// The committed first levels carry their tutorial: Level_1 a slow-motion lesson
// met by the first step into the start room, Level_2 the jamming lesson by the
// first crate, which ends the tutorial; the arrows lie on the floor pointing the
// way to go.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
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

struct TutorLevels : ::testing::Test {
    engine::MemoryPreferenceStore store;
    std::unique_ptr<engine::Runtime> rt;

    void SetUp() override {
        engine::Log::SetStderr(false);
        rt = std::make_unique<engine::Runtime>();
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        engine::Content::SetRoot(ZR_CONTENT_DIR);
        engine::serial::InstallContentScenes();
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        rt.reset();
        engine::SceneManager::ClearSources();
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }
    std::vector<game::TutorTrigger*> Load(const std::string& level) {
        EXPECT_TRUE(engine::SceneManager::LoadScene(level));
        rt->Run(3, 0.02f);
        return engine::FindObjectsOfType<game::TutorTrigger>(true);
    }
    // The player stands in the trigger; the physics sees it within ten frames.
    void Enter(const game::TutorTrigger& t) {
        game::Player::Instance->transform().SetPosition(t.transform().position());
        rt->Run(12, 0.02f);
    }
    static engine::GameObject* TutorText() {
        return game::GameScript::Instance->UI->TutorTextObject();
    }
    static std::string Shown() {
        auto* label = TutorText()->GetComponentInChildren<engine::ui::Text>(true);
        return label ? label->text() : "";
    }
};

TEST_F(TutorLevels, LevelOneTeachesRunningAtTheFirstStepAndLeavesTheTutorialToLevelTwo) {
    const auto triggers = Load("Level_1");
    game::TutorTrigger* lesson = nullptr;
    for (game::TutorTrigger* t : triggers) {
        EXPECT_FALSE(t->FinishTutor) << "the tutorial goes on into Level_2";
        EXPECT_TRUE(t->Arrow->activeSelf());
        if (t->StopTime) lesson = t;
    }
    ASSERT_NE(lesson, nullptr);
    // A step of 1.5 m east from where the player stands is enough.
    game::Player::Instance->transform().SetPosition(game::Player::Instance->transform().position() +
                                                    engine::Vec3{1.5f, 0, 0});
    rt->Run(12, 0.02f);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    EXPECT_TRUE(TutorText()->activeSelf());
    EXPECT_EQ(Shown(), "Drag to run. Bring Zorelle to the exit!");
    for (game::TutorTrigger* t : triggers) Enter(*t);
    EXPECT_NE(game::SLS::Data().TutorDone.Value(), 1);
}

TEST_F(TutorLevels, LevelTwoExplainsJammingByTheFirstCrateAndFinishesTheTutorial) {
    const auto triggers = Load("Level_2");
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_TRUE(triggers[0]->StopTime);
    EXPECT_TRUE(triggers[0]->Arrow->activeSelf());
    Enter(*triggers[0]);
    EXPECT_TRUE(TutorText()->activeSelf());
    EXPECT_EQ(Shown(), "Push the crate to a door to jam it!");
    EXPECT_EQ(game::SLS::Data().TutorDone.Value(), 1);
}

// An arrow lies flat and points along the floor, not down-screen: its tip (the
// model's -Y) is level and points the way the level goes on from its spot.
TEST_F(TutorLevels, ArrowsLieOnTheFloorPointingTheWayOn) {
    struct Way {
        const char* level;
        bool lesson;      // the slow-motion trigger, or the other one
        engine::Vec3 to;  // the way on
    };
    for (const Way w : {Way{"Level_1", true, {1, 0, 0}}, Way{"Level_1", false, {0, 0, -1}},
                        Way{"Level_2", true, {0.7071f, 0, -0.7071f}}}) {
        SCOPED_TRACE(w.level);
        game::TutorTrigger* trigger = nullptr;
        for (game::TutorTrigger* t : Load(w.level))
            if (t->StopTime == w.lesson) trigger = t;
        ASSERT_NE(trigger, nullptr);
        const engine::Vec3 tip = -trigger->Arrow->transform().up();
        EXPECT_NEAR(tip.y, 0, 1e-3f);
        EXPECT_GT(glm::dot(tip, w.to), 0.999f);
        EXPECT_LT(trigger->Arrow->transform().position().y, 0.5f) << "on the floor";
        engine::SceneManager::UnloadSceneAsync(engine::SceneManager::GetSceneByName(w.level));
        rt->Run(2, 0.02f);
    }
}

TEST_F(TutorLevels, AFinishedTutorialShowsNoArrowsInTheFirstLevels) {
    game::SLS::Data().TutorDone.SetValue(1);
    for (const char* level : {"Level_1", "Level_2"}) {
        SCOPED_TRACE(level);
        for (game::TutorTrigger* t : Load(level)) EXPECT_FALSE(t->Arrow->activeSelf());
        engine::SceneManager::UnloadSceneAsync(engine::SceneManager::GetSceneByName(level));
        rt->Run(2, 0.02f);
    }
}

}  // namespace
