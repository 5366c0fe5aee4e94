/*
 * Checks the player from stick to body: the held stick sets state, velocity, facing, the MoveSpeed
 * animation value and the run dust, and walls turn or stop the run. A change of input takes a
 * frame to show, since the standing frame only switches to Run and the next one sets the velocity,
 * whereas a release stops the body in one frame. Further tests cover changing skins, a saved skin
 * outside the list, a missing joystick, the end of the game, room announcements and the mini map
 * that finds the player. Apart from the room, skin and mini map cases, the player is a real
 * dynamic body, so it is given frames to settle or get going before it is measured.
 */
#include <gtest/gtest.h>

#include "game/camera/mini_map.h"
#include "tests/game/characters/character_world.h"

using namespace chartest;
using engine::LogLevel;
using game::Player;
using game::PlayerState;

namespace {

// One stick position and the speed it must give, which is its length times 8 m/s.
struct Deflection {
    Vec2 stick;
    float speed;  // expected m/s
};

class PlayerRuns : public CharacterWorld, public ::testing::WithParamInterface<Deflection> {};

TEST_P(PlayerRuns, AlongTheStickAtItsDeflectionTimesEightMetresASecond) {
    const Deflection c = GetParam();
    HeldStick* stick = MakeStick();
    Player* p = MakePlayer({0, 0, 0});
    Steps(5);  // settles on the floor, standing
    ASSERT_EQ(p->State(), PlayerState::Idle);

    stick->Hold(c.stick);
    Steps(1);  // the standing frame sees the input
    EXPECT_EQ(p->State(), PlayerState::Run);
    const Vec3 start = p->transform().position();
    Steps(1);  // the first running frame
    EXPECT_NEAR(Horizontal(p->_rb->velocity()), c.speed, 1e-4f);
    EXPECT_NEAR(p->animator->GetFloat("MoveSpeed"), c.speed, 1e-4f);

    Steps(50);
    const Vec3 travelled = p->transform().position() - start;
    // The stick's y becomes the world's z: pushing up runs north.
    const Vec3 dir = glm::normalize(Vec3(c.stick.x, 0, c.stick.y));
    // Up to 51 frames of running lie behind this, 1.02 s, so at 8 m/s the player covers about 8.16
    // m against the 8 m expected. The 5 percent tolerance, here 0.4 m, takes that in.
    EXPECT_NEAR(Horizontal(travelled), c.speed * 1.0f, 0.05f * c.speed);
    EXPECT_GT(glm::dot(glm::normalize(travelled), dir), 0.999f);
    EXPECT_GT(glm::dot(p->transform().forward(), dir), 0.999f);  // faces its way
    EXPECT_TRUE(p->runEff->isPlaying());
}

// The lengths are 1, 0.5 and 1 (0.36 + 0.64 under the root), hence 8, 4 and 8 m/s. The last case
// would differ if the axes were scaled separately.
INSTANTIATE_TEST_SUITE_P(FullAndHalf, PlayerRuns,
                         ::testing::Values(Deflection{{1, 0}, 8}, Deflection{{0, 0.5f}, 4},
                                           Deflection{{-0.6f, -0.8f}, 8}));

// A stick pushed into a wall slides along it, and a push almost straight at a
// wall beside a gap finds the gap; a wall without one still stops the player.
struct WallPush {
    const char* name;
    Vec2 stick;
    bool gap;           // a 1.4 m way through the wall, starting 0.3 m right of the player
    bool through;       // the player ends beyond the wall
    // Measured either way along x, since the check takes the absolute value.
    float minSideways;  // [Units: m] at least this far along the wall
};

class PlayerAtAWall : public CharacterWorld, public ::testing::WithParamInterface<WallPush> {
  protected:
    // A static wall across the way north at z = 2 (0.2 m thick, 2 m high).
    void Wall(float fromX, float toX) {
        GameObject* w = scene->CreateObject("Wall");
        // The box is placed by its centre: from -25 to 0.3 it sits at x = -12.35 and is 25.3 m
        // wide. At y = 1 its 2 m of height start at the floor.
        w->transform().SetPosition({(fromX + toX) / 2, 1, 2});
        w->AddComponent<engine::BoxCollider>()->SetSize({toX - fromX, 2, 0.2f});
    }
};

TEST_P(PlayerAtAWall, SlidesAlongItOrThroughTheNearGap) {
    const WallPush c = GetParam();
    if (c.gap) {
        // The player's capsule reaches 0.35 m to each side, so this end at 0.3 m still catches it
        // on a straight run north. Its centre has to shift to about 0.65 m to clear the edge; the
        // 1.4 m gap then has ample room for its 0.7 m width.
        Wall(-25, 0.3f);
        Wall(1.7f, 25);
    } else {
        Wall(-25, 25);
    }
    HeldStick* stick = MakeStick();
    Player* p = MakePlayer({0, 0, 0});
    Steps(5);
    stick->Hold(c.stick);
    Steps(90);  // 1.8 s: 14 m of running in the open
    const Vec3 at = p->transform().position();
    // The wall fills z from 1.9 to 2.1. A centre beyond 2.5 has the whole capsule past it, while a
    // player held back touches it with the centre at about 1.55.
    if (c.through)
        EXPECT_GT(at.z, 2.5f) << c.name;
    else
        EXPECT_LT(at.z, 2.0f) << c.name;
    EXPECT_GE(std::abs(at.x), c.minSideways) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Walls, PlayerAtAWall,
    ::testing::Values(WallPush{"slanted push slides along", {0.7f, 0.7f}, false, false, 12.0f},
                      WallPush{"head-on push beside a gap", {0, 1}, true, true, 0.3f},
                      WallPush{"head-on push at a whole wall", {0, 1}, false, false, 0.0f}));

using PlayerTest = CharacterWorld;

TEST_F(PlayerTest, ReleasingTheStickStopsThePlayerInTheSameFrame) {
    HeldStick* stick = MakeStick();
    Player* p = MakePlayer({0, 0, 0});
    stick->Hold({1, 0});
    Steps(20);
    ASSERT_EQ(p->State(), PlayerState::Run);
    ASSERT_TRUE(p->runEff->isPlaying());

    stick->Hold({0, 0});
    Steps(1);
    EXPECT_EQ(p->State(), PlayerState::Idle);
    // Compared with exact zero: the run is cut off, not braked. Only the horizontal part counts,
    // so gravity may leave a vertical speed.
    EXPECT_EQ(Horizontal(p->_rb->velocity()), 0.0f);
    EXPECT_EQ(p->animator->GetFloat("MoveSpeed"), 0.0f);
    EXPECT_FALSE(p->runEff->isPlaying());
}

TEST_F(PlayerTest, ANewSkinKeepsThePoseAndResetsMoveSpeed) {
    HeldStick* stick = MakeStick();
    Player* p = MakePlayer({0, 0, 0});
    // A full push of length 1, so MoveSpeed is near 8 and its reset to zero can be seen.
    stick->Hold({0.6f, 0.8f});
    Steps(20);
    GameObject* oldSkin = p->skin->gameObject();
    ASSERT_EQ(p->skin->SkinId, 10);
    ASSERT_GT(p->animator->GetFloat("MoveSpeed"), 7.9f);
    const Vec3 skinPos = oldSkin->transform().position();
    const engine::Quat skinRot = oldSkin->transform().rotation();
    const Vec3 skinLocal = oldSkin->transform().localPosition();
    const Vec3 playerPos = p->transform().position();
    const engine::Quat playerRot = p->transform().rotation();

    // The saved value is matched with the list's ids 0 and 1, not with the ids 10 and 11 on the
    // Skin components; 1 therefore brings skin 11.
    game::SLS::Data().CurrentSkinID.SetValue(1);
    p->InitSkin();
    EXPECT_EQ(p->skin->SkinId, 11);
    EXPECT_NE(p->skin->gameObject(), oldSkin);
    EXPECT_EQ(p->skin->gameObject()->parent(), p->gameObject());
    EXPECT_EQ(p->animator->gameObject(), p->skin->gameObject());
    EXPECT_EQ(p->animator->GetFloat("MoveSpeed"), 0.0f);
    // No frame has passed since InitSkin, so the new model must already stand where the old one
    // did, in the world and relative to the player.
    EXPECT_LT(glm::distance(p->skin->transform().position(), skinPos), 1e-4f);
    EXPECT_LT(engine::math::Angle(p->skin->transform().rotation(), skinRot), 0.01f);
    EXPECT_LT(glm::distance(p->skin->transform().localPosition(), skinLocal), 1e-4f);
    EXPECT_EQ(p->transform().position(), playerPos);
    EXPECT_EQ(p->transform().rotation(), playerRot);

    // Taken while the old model still exists, as it is removed only at the end of a frame. After
    // the step the raw pointer must not be used; the Ref reads as empty instead.
    const engine::Ref<GameObject> old(oldSkin);
    Steps(1);
    EXPECT_FALSE(old);  // the old model is gone at the end of the frame
}

TEST_F(PlayerTest, ASavedSkinOutsideTheSkinListWearsTheFirstSkinWithAWarning) {
    // The list holds 0 and 1, so these are the first value past its end, one below it and one far
    // out.
    for (int saved : {2, -1, 99}) {
        SCOPED_TRACE(saved);
        game::SLS::Data().CurrentSkinID.SetValue(saved);
        log.Clear();
        // Created after the value is saved, because the player picks its skin in its first frame.
        Player* p = MakePlayer({0, 0, 0});
        Steps(1);
        ASSERT_TRUE(p->skin);
        EXPECT_EQ(p->skin->SkinId, 10);
        EXPECT_EQ(log.Count(LogLevel::Warning, "is not in the skin list"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        // Removes the player within the pass, so the next one starts without it and the warnings
        // counted there come from a single player.
        engine::Destroy(p->gameObject());
        Steps(1);
    }
}

TEST_F(PlayerTest, WithoutAJoystickThePlayerStandsIdle) {
    Player* p = MakePlayer({0, 0, 0});
    Steps(30);
    EXPECT_EQ(p->State(), PlayerState::Idle);
    EXPECT_LT(Horizontal(p->_rb->velocity()), 1e-3f);

    // A joystick that goes away while the player runs reads as released.
    HeldStick* stick = MakeStick();
    // This stick appears after the player has already run 30 frames without one, so the player has
    // to pick it up later than its own start.
    stick->Hold({1, 0});
    Steps(10);
    ASSERT_EQ(p->State(), PlayerState::Run);
    engine::Destroy(stick->gameObject());
    // The stick goes at the end of the first frame, so the second is the first one sure to run
    // without it.
    Steps(2);
    EXPECT_EQ(p->State(), PlayerState::Idle);
    EXPECT_EQ(Horizontal(p->_rb->velocity()), 0.0f);
    EXPECT_EQ(p->animator->GetFloat("MoveSpeed"), 0.0f);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(PlayerTest, FinishGameStopsTheBodyForGood) {
    HeldStick* stick = MakeStick();
    Player* p = MakePlayer({0, 0, 0});
    stick->Hold({1, 0});
    Steps(10);
    p->FinishGame();
    EXPECT_TRUE(p->_rb->isKinematic());
    const Vec3 at = p->transform().position();
    // The stick is still held; a run that went on would cover about 3.2 m in these 0.4 s.
    Steps(20);
    EXPECT_LT(glm::distance(p->transform().position(), at), 1e-4f);
    EXPECT_EQ(p->animator->GetFloat("MoveSpeed"), 0.0f);
}

TEST_F(PlayerTest, EachNewRoomIsAnnouncedOnceInOrder) {
    Player* p = MakePlayer({0, 0, 0});
    game::Room* a = MakeRoom("RoomA", {0, 0, 0});
    game::Room* b = MakeRoom("RoomB", {20, 0, 0});
    Steps(1);
    std::vector<game::Room*> heard;
    p->OnChangeRoom.Add(&heard, [&heard](game::Room* r) { heard.push_back(r); });

    // The second a in a row is dropped, but the a after b is announced again: a room is compared
    // with the current one, not with all those visited.
    for (game::Room* r : {a, a, b, a}) p->ChangeRoom(r);
    EXPECT_EQ(heard, (std::vector<game::Room*>{a, b, a}));
    EXPECT_EQ(p->CurrentRoom.Get(), a);
}

TEST_F(PlayerTest, AMiniMapAuthoredWithoutATargetGlidesOverThePlayer) {
    // Both map rigs are made before the player exists, so the one without a target has to find the
    // player afterwards.
    GameObject* rig = scene->CreateObject("MiniMapRig");
    auto* map = rig->AddComponent<game::MiniMap>();
    GameObject* landmark = scene->CreateObject("Landmark");
    landmark->transform().SetPosition({-20, 0, 0});
    auto* fixedMap = scene->CreateObject("FixedRig")->AddComponent<game::MiniMap>();
    fixedMap->target = landmark;
    Player* p = MakePlayer({6, 0, -4}, /*kinematic=*/true);
    Steps(150);
    EXPECT_EQ(map->target.Get(), p->gameObject());
    // The distance includes height, so the rig itself ends at the player's position. The player is
    // kinematic and stays put, which gives the glide 3 s to close in.
    EXPECT_LT(glm::distance(rig->transform().position(), p->transform().position()), 1e-3f);
    EXPECT_EQ(fixedMap->target.Get(), landmark) << "an authored target stays";
}

}  // namespace
