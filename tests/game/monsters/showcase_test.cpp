/*
 * Checks the stage that shows one screaming monster model to its own camera, and the overlay that
 * displays that picture for a few seconds. Setup spawns the stage, registers it with the level and
 * leaves the overlay hidden; tests then either call the stage directly or start a scream on the
 * overlay and watch which models become active. The overlay's timed checks count from the
 * ShowScream call in 0.02 s frames.
 */
#include "engine/anim/animator.h"
#include "game/characters/monster_room.h"
#include "game/ui/scream_overlay.h"
#include "tests/game/monsters/monster_world.h"

namespace montest {
namespace {

using game::MonsterType;

// The showcase stage from its template, held by the level controller, and the
// scream overlay's frame resting hidden at scale 0.
class ShowcaseTest : public MonsterWorld {
  protected:
    void SetUp() override {
        // The base setup must run first: it creates the scene and the level used below.
        MonsterWorld::SetUp();
        room = Spawn("MonsterRoom", {-60, -40, -60})->GetComponent<game::MonsterRoom>();
        level->monsterRoom = room->gameObject();
        frame = scene->CreateObject("ScreamUI");
        frame->SetActive(false);
        frame->transform().SetLocalScale(Vec3(0));
        overlay = frame->AddComponent<game::ScreamUI>();
        overlay->container = frame;
        Steps(1);
    }
    GameObject* Model(MonsterType t) const {
        for (const auto& m : room->models)
            if (m->Type == t) return m->gameObject();
        return nullptr;
    }
    // Lists the active models in stage order, so a second model left visible fails a comparison as
    // surely as a missing one.
    std::vector<MonsterType> Shown() const {
        std::vector<MonsterType> out;
        for (const auto& m : room->models)
            if (m->gameObject()->activeSelf()) out.push_back(m->Type);
        return out;
    }
    GameObject* CameraObject() const { return room->monsterCamera->gameObject(); }

    game::MonsterRoom* room = nullptr;
    GameObject* frame = nullptr;
    game::ScreamUI* overlay = nullptr;
};

TEST_F(ShowcaseTest, ShowsTheAskedKindScreamingAndHidesTheOthers) {
    ASSERT_EQ(room->models.size(), 5u);
    EXPECT_TRUE(Shown().empty());
    room->ShowMonsterModel(MonsterType::M_4);
    // The second call has to undo the first: M_4 is hidden and its rig goes back to Idle.
    room->ShowMonsterModel(MonsterType::M_2);
    EXPECT_EQ(Shown(), std::vector<MonsterType>{MonsterType::M_2});
    EXPECT_TRUE(CameraObject()->activeSelf());
    EXPECT_EQ(Model(MonsterType::M_2)->GetComponent<game::Stickmen>()->State(),
              game::StickmanState::Scream);
    EXPECT_EQ(Model(MonsterType::M_4)->GetComponent<game::Stickmen>()->State(),
              game::StickmanState::Idle);
    Run(1.1f);
    ASSERT_TRUE(Model(MonsterType::M_2)->GetComponent<game::Stickmen>()->HeadPoint);
    const Vec3 head =
        Model(MonsterType::M_2)->GetComponent<game::Stickmen>()->HeadPoint->transform().position();
    EXPECT_LT(glm::distance(CameraObject()->transform().position(),
                            head + room->monsterCamera->Roomoffset_),
              1e-3f)
        << "the camera sits before the model's face";
    EXPECT_NE(room->monsterCamera->Camera()->targetTexture(), nullptr)
        << "it draws into the overlay's picture";
}

TEST_F(ShowcaseTest, ShowingTheSameKindAgainRestartsItsScream) {
    room->ShowMonsterModel(MonsterType::M_3);
    Run(0.8f);
    auto* anim = Model(MonsterType::M_3)->GetComponent<engine::Animator>();
    ASSERT_EQ(anim->GetCurrentStateName(), "Scream");
    // The state name is Scream before and after, so the clock tells the restart: beyond 0.5 s
    // here, under 0.1 s after the second call.
    EXPECT_GT(anim->GetCurrentStateTime(), 0.5f);
    room->ShowMonsterModel(MonsterType::M_3);
    Steps(1);
    EXPECT_EQ(anim->GetCurrentStateName(), "Scream");
    EXPECT_LT(anim->GetCurrentStateTime(), 0.1f);
}

TEST_F(ShowcaseTest, EmptyStageHidesNothingNotEvenItsCamera) {
    room->ShowMonsterModel(MonsterType::M_1);
    room->models.clear();
    // With no models listed the call leaves the camera alone, so it stays on from the show above.
    room->HideAllMonster();
    EXPECT_TRUE(CameraObject()->activeSelf());
}

TEST_F(ShowcaseTest, OverlayPopsUpShowsTheModelShakesAndShrinksAwayIn2Point4Seconds) {
    overlay->ShowScream(MonsterType::M_5);
    EXPECT_TRUE(overlay->isShow);
    EXPECT_TRUE(frame->activeSelf());
    // At 0.06 s the overlay is still popping up; at 0.12 s it has reached full scale and the model
    // is out.
    Run(0.06f);
    EXPECT_TRUE(Shown().empty()) << "the model waits for the frame to pop up";
    Run(0.06f);
    EXPECT_EQ(Shown(), std::vector<MonsterType>{MonsterType::M_5});
    EXPECT_LT(glm::distance(frame->transform().localScale(), Vec3(1)), 1e-4f);
    // The refused request is not queued either: M_5 is still the model on stage after the overlay
    // closes.
    overlay->ShowScream(MonsterType::M_1);  // ignored while one shows
    Run(2.2f);                              // 2.32 s
    EXPECT_TRUE(overlay->isShow);
    Run(0.12f);  // 2.44 s
    EXPECT_FALSE(overlay->isShow);
    EXPECT_FALSE(frame->activeSelf());
    EXPECT_EQ(Shown(), std::vector<MonsterType>{MonsterType::M_5})
        << "the stage keeps its last model between screams";
    overlay->ShowScream(MonsterType::M_1);  // right after: in full
    Run(0.12f);
    EXPECT_EQ(Shown(), std::vector<MonsterType>{MonsterType::M_1});
    Run(2.4f);
    EXPECT_FALSE(overlay->isShow);
}

}  // namespace
}  // namespace montest
