// The committed first levels carry their tutorial: Level_1 a slow-motion lesson at
// the first room's way out and the end of the tutorial by the exit, Level_2 the
// jamming lesson by the first crate.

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

TEST_F(TutorLevels, LevelOneTeachesRunningAtTheFirstRoomsWayOutAndFinishesByTheExit) {
    const auto triggers = Load("Level_1");
    ASSERT_EQ(triggers.size(), 2u);
    game::TutorTrigger* lesson = triggers[0]->StopTime ? triggers[0] : triggers[1];
    game::TutorTrigger* finish = triggers[0]->StopTime ? triggers[1] : triggers[0];
    ASSERT_TRUE(lesson->StopTime && !lesson->FinishTutor);
    ASSERT_TRUE(finish->FinishTutor && !finish->StopTime);
    EXPECT_TRUE(lesson->Arrow->activeSelf() && finish->Arrow->activeSelf());

    Enter(*lesson);
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.1f);
    EXPECT_TRUE(TutorText()->activeSelf());
    EXPECT_EQ(Shown(), "Drag to run. Bring Zorelle to the exit!");
    Enter(*finish);
    EXPECT_EQ(game::SLS::Data().TutorDone.Value(), 1);
}

TEST_F(TutorLevels, LevelTwoExplainsJammingByTheFirstCrate) {
    const auto triggers = Load("Level_2");
    ASSERT_EQ(triggers.size(), 1u);
    EXPECT_TRUE(triggers[0]->StopTime);
    Enter(*triggers[0]);
    EXPECT_TRUE(TutorText()->activeSelf());
    EXPECT_EQ(Shown(), "Push the crate to a door to jam it!");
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
