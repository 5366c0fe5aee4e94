/*
 * Checks how figures move over the nav mesh, from the single move up to the companion's whole
 * behaviour. A mover is given a pace with SetSpeed and then a target; the returned handle tells
 * whether the move still runs, and the rig state and moveType fall back to idle and None when it
 * ends. The companion and the follower start such moves again and again towards the player,
 * choosing walk or run from the distance at the start of each one. Tests advance time with Steps
 * at 0.02 s a frame, so 300 steps are 6 s. The last test leaves movement aside and covers the
 * rig's fallback for a state its map lacks.
 */
#include <gtest/gtest.h>

#include "game/characters/follower.h"
#include "tests/game/characters/character_world.h"

using namespace chartest;
using engine::LogLevel;
using game::MoveType;
using game::StickmanState;
using game::Zorelle;

namespace {

// ---- the navigation mover ----

using MoverTest = CharacterWorld;

TEST_F(MoverTest, AMoveToAPointWithinReachEndsInsideTheCall) {
    game::Agent* a = MakeMover({0, 0, 0});
    Steps(2);
    // Read after two frames, once the agent has been put at the height of the mesh, which can
    // differ from the height it was created at.
    const Vec3 at = a->transform().position();
    a->SetSpeed(MoveType::Walk);
    engine::RoutineHandle h = a->MoveToTarget(at + Vec3(2, 0, 0), 3.0f);
    // The handle is valid although its routine is already over: 2 m to go is inside the 3 m reach,
    // so no frame has to pass.
    EXPECT_TRUE(h);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(a->_moveCor, h);  // the ended move's handle is held again
    EXPECT_EQ(a->moveType, MoveType::None);
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);
    EXPECT_FALSE(a->_agent->hasPath());
}

TEST_F(MoverTest, ATargetHighAboveCountsAtTheFiguresOwnHeight) {
    game::Agent* a = MakeMover({0, 0, 0});
    Steps(2);
    a->SetSpeed(MoveType::Run);
    // 2 m away on the ground but 5 m up: 5.4 m in space, within 3 m once flattened.
    engine::RoutineHandle h = a->MoveToTarget(a->transform().position() + Vec3(2, 5, 0), 3.0f);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);
}

TEST_F(MoverTest, AnUnreachableTargetKeepsTheMoveWaitingIdleWithoutADestination) {
    game::Agent* a = MakeMover({0, 0, 0});
    Steps(2);
    const Vec3 at = a->transform().position();
    a->SetSpeed(MoveType::Walk);
    // The island has a floor of its own but no path leads there, so the move neither arrives nor
    // fails; it stays pending.
    engine::RoutineHandle h = a->MoveToTarget(kIsland, 1.0f);
    Steps(30);
    EXPECT_TRUE(h.IsRunning());
    // Standing with no way on, the figure waits rather than walking on the spot.
    EXPECT_TRUE(a->IsWaiting());
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);
    EXPECT_EQ(a->moveType, MoveType::Walk) << "the pace is kept for when a way opens";
    EXPECT_FALSE(a->_agent->hasPath());
    EXPECT_LT(glm::distance(a->transform().position(), at), 1e-3f);

    // A faster pace applies to the agent at once; the figure still waits.
    a->SetSpeed(MoveType::Run);
    EXPECT_EQ(a->_agent->speed(), a->runSpeed);
    Steps(1);
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);
    EXPECT_TRUE(h.IsRunning());
}

TEST_F(MoverTest, AfterStopMoveMoveToRoomReturnsTheHeldHandleAndStaysPut) {
    game::Room* far = MakeRoom("FarRoom", {20, 0, 0});
    game::Agent* a = MakeMover({0, 0, 0});
    Steps(2);
    a->SetSpeed(MoveType::Walk);
    engine::RoutineHandle h = a->MoveToTarget({-20, 0, 0}, 1.0f);
    Steps(10);
    ASSERT_TRUE(h.IsRunning());
    a->StopMove();
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(a->_moveCor, h);
    EXPECT_EQ(a->moveType, MoveType::None);
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);

    const Vec3 at = a->transform().position();
    // No SetSpeed comes after StopMove, so the pace is still None. The call then hands back the
    // ended move's handle, and the room 20 m away starts nothing.
    EXPECT_EQ(a->MoveToRoom(far), h);
    Steps(30);
    EXPECT_LT(glm::distance(a->transform().position(), at), 0.05f);
    EXPECT_EQ(a->stickmen->State(), StickmanState::Idle);
}

TEST_F(MoverTest, AFreeMoverTakesTheClosestRoomWhenCreated) {
    MakeRoom("Near", {2, 0, 0});
    // Created second but closer, 1 m against 2 m, so taking the first room found would not pass.
    // Both rooms must exist before the mover, as no frame runs between its creation and the check.
    game::Room* nearest = MakeRoom("Nearest", {1, 0, 0});
    game::Agent* a = MakeMover({0, 0, 0});
    EXPECT_EQ(a->CurrentRoom.Get(), nearest);
}

// ---- the companion ----

struct Pace {
    float distance;  // from the companion to the player [Units: m]
    MoveType pace;
    StickmanState rig;
};

class CompanionPace : public CharacterWorld, public ::testing::WithParamInterface<Pace> {};

TEST_P(CompanionPace, WalksUpToTenMetresAndRunsBeyondUntilTheMoveEnds) {
    const Pace c = GetParam();
    // Both figures get the mesh's own height, which leaves the distance purely horizontal. A
    // height difference of just 0.2 m would stretch 10 m to about 10.002 m in space and could tip
    // the first case over the threshold.
    const float y = MeshHeightAt({0, 0, 0});
    game::Player* p = MakePlayer({c.distance, y, 0}, /*kinematic=*/true);
    Zorelle* z = MakeZorelle({0, y, 0});
    Steps(1);  // her first frame starts following
    EXPECT_EQ(z->_agent->moveType, c.pace);
    EXPECT_EQ(z->GetStickmen()->State(), c.rig);
    EXPECT_EQ(z->_agent->_agent->speed(),
              c.pace == MoveType::Run ? z->_agent->runSpeed : z->_agent->walkSpeed);

    // The player coming back does not change the pace of the move under way.
    p->transform().SetPosition({1, y, 5});
    // The player is now about 5.1 m from her start. That is still outside the 3 m stop, so the
    // move goes on, but under 10 m, so a pace chosen afresh would be Walk; the running case shows
    // that none is.
    Steps(5);
    EXPECT_EQ(z->GetStickmen()->State(), c.rig);
    EXPECT_TRUE(z->runEff[0]->isPlaying());
}

// The threshold belongs to walking: exactly 10 m walks, and one centimetre more runs.
INSTANTIATE_TEST_SUITE_P(AtTheThreshold, CompanionPace,
                         ::testing::Values(Pace{10.0f, MoveType::Walk, StickmanState::Walk},
                                           Pace{10.01f, MoveType::Run, StickmanState::Run}));

using CompanionTest = CharacterWorld;

TEST_F(CompanionTest, StandsIdleWithHerDustStoppedNextToThePlayer) {
    // About 2.2 m from her, inside the 3 m at which she stops.
    MakePlayer({2, 0, 1}, /*kinematic=*/true);
    Zorelle* z = MakeZorelle({0, 0, 0});
    Steps(2);
    const Vec3 at = z->transform().position();
    Steps(30);
    EXPECT_EQ(z->_agent->moveType, MoveType::None);
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Idle);
    EXPECT_FALSE(z->runEff[0]->isPlaying());
    EXPECT_LT(glm::distance(z->transform().position(), at), 0.05f);
    // Standing still does not end the follow routine; it stays alive for when the player moves
    // off.
    EXPECT_TRUE(z->ItFollow.IsRunning());
}

TEST_F(CompanionTest, CatchesUpWithThePlayerOverTheNavMeshAndStops) {
    // The way is 25 m along x and 13 m along z, about 28.2 m, so she runs. Stopping 3 m short
    // leaves some 25 m for the 6 s below.
    MakePlayer({20, 0, 8}, /*kinematic=*/true);
    Zorelle* z = MakeZorelle({-5, 0, -5});
    Steps(1);
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Run);
    Steps(5);
    EXPECT_TRUE(z->runEff[0]->isPlaying());
    Steps(300);
    const Vec3 her = z->transform().position();
    // The 3 m stop plus 5 cm of slack. Height is left out because she stands on the mesh while the
    // player was placed at zero.
    EXPECT_LE(Horizontal(her - Vec3(20, 0, 8)), 3.05f);
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Idle);
    EXPECT_FALSE(z->runEff[0]->isPlaying());
    // The vector leads from her start to the player; a dot product above 0.9 allows about 26
    // degrees off that line.
    EXPECT_GT(glm::dot(z->transform().forward(), glm::normalize(Vec3(25, 0, 13))), 0.9f);
}

TEST_F(CompanionTest, TheExitStopsTheFollowAndSheRunsToTheFinishPointAndDances) {
    MakePlayer({8, 0, 0}, /*kinematic=*/true);
    Zorelle* z = MakeZorelle({0, 0, 0});
    GameObject* finish = scene->CreateObject("FinishPoint");
    finish->transform().SetPosition({-12, 0, 6});
    Steps(5);
    ASSERT_EQ(z->GetStickmen()->State(), StickmanState::Walk);
    // A copy of the handle, so the old follow routine can still be asked about whatever ItFollow
    // holds after the call.
    const engine::RoutineHandle follow = z->ItFollow;

    z->MoveToFinish(finish);
    EXPECT_FALSE(follow.IsRunning());
    EXPECT_EQ(z->_agent->moveType, MoveType::Run);
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Run);

    // Stops at the first dancing frame, so the distance below is measured on arrival. The cap of
    // 300 frames makes a companion who never dances fail the next check instead of hanging the
    // test.
    for (int i = 0; i < 300 && z->GetStickmen()->State() != StickmanState::Dance; ++i) Steps(1);
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Dance);
    EXPECT_LE(Horizontal(z->transform().position() - Vec3(-12, 0, 6)), 3.0f);
    Steps(50);  // and keeps dancing
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Dance);
    EXPECT_FALSE(z->runEff[0]->isPlaying());
}

TEST_F(CompanionTest, FollowingEndsWhenTheLevelStopsPlaying) {
    MakePlayer({8, 0, 0}, /*kinematic=*/true);
    Zorelle* z = MakeZorelle({0, 0, 0});
    Steps(1);
    // The flag alone has to end the following; the test makes no stop call on her or her agent.
    level->IsPlaying = false;
    Steps(100);  // the current move ends; the next cycle sees the level over
    EXPECT_FALSE(z->ItFollow.IsRunning());
    EXPECT_EQ(z->GetStickmen()->State(), StickmanState::Idle);
}

TEST_F(CompanionTest, AFollowerTrailsThePlayerTheSameWay) {
    MakePlayer({15, 0, 0}, /*kinematic=*/true);
    // MakeFigure returns the object inactive, so the Follower is in place before everything on it
    // wakes together.
    GameObject* o = MakeFigure("Follower", {0, 0, 0});
    auto* f = o->AddComponent<game::Follower>();
    o->SetActive(true);
    Steps(1);
    EXPECT_EQ(f->_agent->moveType, MoveType::Run);
    Steps(300);
    // The same 3 m stop as the companion's, with the same 5 cm of slack, after a run from 15 m
    // away.
    EXPECT_LE(Horizontal(o->transform().position() - Vec3(15, 0, 0)), 3.05f);
    EXPECT_EQ(f->_agent->stickmen->State(), StickmanState::Idle);
}

// ---- the rig ----

TEST_F(CompanionTest, ARigStateMissingFromTheMapLogsItsNameAndPlaysTheFirstEntry) {
    game::Agent* a = MakeMover({0, 0, 0});
    Steps(1);
    game::Stickmen* rig = a->stickmen.Get();
    // Leaves Idle first, so finding Idle later proves that the fallback was played and not merely
    // left over.
    rig->SetState(StickmanState::Walk);
    log.Clear();
    // The fixture's controller has a Hit_Door state but its map does not list it, so it is the map
    // lookup that misses.
    rig->SetState(StickmanState::Hit_Door);
    EXPECT_EQ(log.Count(LogLevel::Error, "Нету анимации для стейта Hit_Door"), 1);
    EXPECT_EQ(rig->animator->GetCurrentStateName(), "Idle");
    rig->SetState(StickmanState::Hit_Door);  // the same state again: no new line
    // Counts errors of every text since the log was cleared, so a differently worded second line
    // would fail too.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

}  // namespace
