/*
 * Checks when the hint hand is on screen, in seconds of game time. StartTutor shows the hand and
 * starts the routine held in DoShow, which hides it after steering and brings it back after a
 * rest; EndTutor hides it and stops the routine. The tests steer through HeldStick's input and
 * read the hand's active flag.
 */
#include "game/ui/hold_to_move.h"
#include "engine/anim/legacy_animation.h"
#include "game/ui/joystick.h"
#include "tests/game/monsters/monster_world.h"

namespace montest {
namespace {

// A joystick the test steers by setting its input.
class HeldStick : public game::Joystick {
  public:
    void Start() override {}
    void Hold(engine::Vec2 v) { input = v; }
};

// The hint as the shell holds it, over a playing level with a joystick.
class HintTest : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        stick = scene->CreateObject("Joystick")->AddComponent<HeldStick>();
        GameObject* root = scene->CreateObject("HoldToMove");
        hint = root->AddComponent<game::HoldToMove>();
        GameObject* hand = root->CreateChild("Hand");
        hand->SetActive(false);
        auto* anim = hand->AddComponent<engine::LegacyAnimation>();
        anim->SetClipName("HintHand");
        // Playback must not start by itself, or isPlaying would not show that StartTutor started
        // it.
        anim->SetPlayAutomatically(false);
        hint->Container = hand;
        hint->handAnim = anim;
        Steps(1);
    }
    bool Shown() const { return hint->Container->activeSelf(); }

    HeldStick* stick = nullptr;
    game::HoldToMove* hint = nullptr;
};

TEST_F(HintTest, ShownAtTheTapItStaysUntilThePlayerSteers) {
    hint->StartTutor();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(hint->handAnim->isPlaying());
    Run(8);
    EXPECT_TRUE(Shown());
}

TEST_F(HintTest, GoesHalfASecondAfterSteeringAndReturnsAfterFiveStillSeconds) {
    hint->StartTutor();
    Run(2);
    stick->Hold({0.6f, 0});  // one frame of steering is seen
    Steps(1);
    stick->Hold({0, 0});
    Run(0.44f);
    EXPECT_TRUE(Shown());
    Run(0.1f);
    EXPECT_FALSE(Shown());
    // The hand went at about 0.5 s and some 0.04 s have passed since, so this ends at about 4.94 s
    // of rest and the next 0.3 s lead past 5.
    Run(4.9f);
    EXPECT_FALSE(Shown()) << "5 s of standing still are counted from the hiding";
    Run(0.3f);
    EXPECT_TRUE(Shown());
}

TEST_F(HintTest, StartsOnlyOncePerRun) {
    hint->EndTutor();  // before any start: nothing
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hint->DoShow);
    hint->StartTutor();
    Run(1.5f);
    hint->EndTutor();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hint->DoShow.IsRunning());
    hint->StartTutor();  // a later level's play button
    Run(7);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(hint->DoShow.IsRunning());
}

TEST_F(HintTest, EndsWithItsLevelOrJoystickKeepingItsLook) {
    for (bool dropLevel : {true, false}) {
        SCOPED_TRACE(dropLevel ? "level gone" : "joystick gone");
        // A hint that has run does not start again while DoShow keeps its old handle, so the
        // second pass needs it cleared.
        hint->DoShow.Reset();
        if (dropLevel)
            engine::Destroy(level->gameObject());
        else
            engine::Destroy(stick->gameObject());
        hint->StartTutor();
        Run(1.5f);
        EXPECT_FALSE(hint->DoShow.IsRunning());
        // The routine ends without touching the hand, which stays as it was.
        EXPECT_TRUE(Shown());
        EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    }
}

}  // namespace
}  // namespace montest
