/*
 * Moves bodies in and out of a level's exit trigger and checks when the door locks, unlocks,
 * reminds of the key and ends the level. Each test starts with Build, which makes the scene and
 * steps it once so that the door has settled its lock; Enter and Leave then teleport a body and
 * step again so that the trigger can react. The key and finish events are static and outlive a
 * scene, so the tests also check who still listens to them.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/ui/image.h"
#include "game/camera/game_camera.h"
#include "game/characters/agent.h"
#include "game/characters/zorelle.h"
#include "game/ui/game_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/world/finish_door.h"
#include "game/world/key.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

class Exit : public World {
  protected:
    // Called by each test instead of from SetUp, because the key must be in the scene before the
    // step at the end: with a key the door comes out of that step locked, without one it is open.
    void Build(bool withKey) {
        GameObject* hud = scene->CreateObject("HUD");
        display = hud->AddComponent<game::OtherItemsUI>();
        GameObject* icon = hud->CreateChild("HideKey");
        display->HideKey = icon->AddComponent<engine::ui::Image>();
        auto* ui = hud->AddComponent<game::GameUI>();
        ui->otherItemsUI = display;
        level->UI = ui;
        if (withKey) scene->CreateObject("Key")->AddComponent<game::Key>();

        GameObject* exit = scene->CreateObject("Exit");
        exit->transform().SetPosition({0, 0, 10});
        auto* box = exit->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        // Centred on z 10 and 2 deep, the trigger spans z 9 to 11, so the leaf at z 14 and the
        // bodies waiting at z -20 and -30 start outside it.
        box->SetSize({2, 2, 2});
        leaf = scene->CreateObject("Leaf");
        leaf->transform().SetPosition({0, 1, 14});
        leaf->AddComponent<engine::BoxCollider>();
        // Without gravity the leaf keeps its height once unlocking makes its body non-kinematic.
        leaf->AddComponent<engine::RigidBody>()->SetUseGravity(false);
        door = exit->AddComponent<game::FinishDoor>();
        door->door = leaf;
        door->FinishPoint = exit->CreateChild("FinishPoint");

        visitor = AddBody("Monster", {0, 0, -20});
        GameObject* z = AddBody("Zorelle", {0, 0, -30});
        z->AddComponent<game::Agent>();
        z->AddComponent<game::Zorelle>();
        companion = z;
        game::GameScript::OnFinishGame.Add(this, [this] { ++finished; });
        Step();
    }
    void TearDown() override {
        // The listener captures the fixture and the event is static, so it has to go before the
        // fixture does.
        game::GameScript::OnFinishGame.Remove(this);
        World::TearDown();
    }
    void Enter(GameObject* who) {
        who->transform().SetPosition({0, 0, 10});
        Step();
    }
    // A body has to be taken out like this before a further Enter counts as a new entry.
    void Leave(GameObject* who) {
        who->transform().SetPosition({0, 0, -20});
        Step();
    }
    bool LeafKinematic() const { return leaf->GetComponent<engine::RigidBody>()->isKinematic(); }

    game::OtherItemsUI* display = nullptr;
    game::FinishDoor* door = nullptr;
    GameObject* leaf = nullptr;
    GameObject* visitor = nullptr;
    GameObject* companion = nullptr;
    int finished = 0;
};

TEST_F(Exit, ALevelWithoutAKeyIsNeverLockedAndTheCompanionWinsAtOnce) {
    Build(false);
    EXPECT_FALSE(door->isLockDoor);
    EXPECT_FALSE(game::Key::OnPickUpKey.HasSubscribers());
    engine::LogCapture log;
    Enter(companion);
    EXPECT_TRUE(door->isFinish);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Finish!"), 1);
}

TEST_F(Exit, TheLockedExitPulsesTheKeyIconForAnyoneAndUnlocksWithTheKey) {
    Build(true);
    ASSERT_TRUE(door->isLockDoor);
    EXPECT_TRUE(LeafKinematic());
    Enter(companion);
    EXPECT_FALSE(door->isFinish);
    EXPECT_TRUE(door->showMustKey);
    Leave(companion);
    // The door listens to the event, not to the key object, so raising it by hand unlocks the door
    // without a player or a pickup.
    game::Key::OnPickUpKey.Invoke();
    EXPECT_FALSE(door->isLockDoor);
    EXPECT_FALSE(LeafKinematic());
    EXPECT_FALSE(game::Key::OnPickUpKey.HasSubscribers());
    Enter(companion);
    EXPECT_TRUE(door->isFinish);
    EXPECT_EQ(finished, 1);
}

TEST_F(Exit, TheReminderIsNotRestartedWhileItRunsAndAnyColliderStartsIt) {
    Build(true);
    Enter(visitor);  // a monster, a crate: anything
    ASSERT_TRUE(door->showMustKey);
    Leave(visitor);
    Step(20);  // 0.44 s after the pulse began, at the next entry
    Enter(visitor);
    // The times imply 0.02 s a step: 1 + 20 + 1 steps make 0.44 s and 16 more make 0.76 s. A pulse
    // restarted at the second entry would be only 0.32 s old here and still running.
    Step(16);  // 0.76 s after the first entry: its pulse has ended and none was restarted
    EXPECT_FALSE(door->showMustKey);
    Leave(visitor);
    Enter(visitor);
    EXPECT_TRUE(door->showMustKey);
}

TEST_F(Exit, TheWinTakesTheLevelCameraToAViewOfTheCompanion) {
    Build(false);
    GameObject* rig = scene->CreateObject("CameraRig");
    rig->transform().SetPosition({0, 8, -10});
    auto* view = rig->CreateChild("Camera")->AddComponent<engine::Camera>();
    auto* camera = rig->AddComponent<game::GameCamera>();
    camera->realCamera = view;
    level->gameCamera = camera;
    // The framing point the companion carries.
    GameObject* framing = scene->CreateObject("CamPos");
    // Passing false drops the old world pose, so the offset set next is relative to the companion
    // and moves with her to the door.
    framing->SetParent(companion, false);
    framing->transform().SetLocalPosition({0, 2.2f, 4.5f});
    companion->GetComponent<game::Zorelle>()->camPos = framing;

    Enter(companion);
    ASSERT_TRUE(door->isFinish);
    EXPECT_TRUE(camera->showOtherTarget);
    EXPECT_FLOAT_EQ(view->fieldOfView(), 50);
    Step(60);
    // She is well inside the picture (beside its middle, where the win card
    // stands), seen from above, a few metres off.
    const Vec3 her = companion->transform().position();
    const Vec3 seen = view->WorldToViewportPoint(her + Vec3{0, 1.1f, 0});
    // Depth is checked as well, since a point behind the camera can also project into the 0 to 1
    // range of the picture.
    EXPECT_GT(seen.z, 0);
    EXPECT_GT(seen.x, 0.15f);
    EXPECT_LT(seen.x, 0.85f);
    EXPECT_GT(seen.y, 0.15f);
    EXPECT_LT(seen.y, 0.85f);
    EXPECT_GT(rig->transform().position().y, her.y + 3);
    EXPECT_GT(glm::distance(rig->transform().position(), her), 5.0f);
}

TEST_F(Exit, OnlyTheCompanionCountsOnceUnlockedAndOnlyOnce) {
    Build(false);
    Enter(visitor);
    EXPECT_FALSE(door->isFinish);
    EXPECT_FALSE(door->showMustKey);
    engine::LogCapture log;
    Enter(companion);
    Leave(companion);
    Enter(companion);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Finish!"), 1);
}

TEST_F(Exit, TheEndOfTheLevelAndTheDoorsDestructionDropItsSubscriptions) {
    Build(true);
    ASSERT_TRUE(game::Key::OnPickUpKey.HasSubscribers());
    // Losing raises the finish event too, and the door answers it by giving up its wait for the
    // key.
    level->LoseGame();
    EXPECT_FALSE(game::Key::OnPickUpKey.HasSubscribers());
    EXPECT_EQ(finished, 1);

    // A level left before its end: the door goes with its scene.
    door->Start();
    ASSERT_TRUE(game::Key::OnPickUpKey.HasSubscribers());
    engine::Destroy(door->gameObject());
    Step();
    EXPECT_FALSE(game::Key::OnPickUpKey.HasSubscribers());
    EXPECT_EQ(game::GameScript::OnFinishGame.Count(), 1);  // only this test's listener
}

}  // namespace
}  // namespace worldtest
