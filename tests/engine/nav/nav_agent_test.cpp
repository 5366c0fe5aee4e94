/*
 * Walks navigation agents through a small level and checks their paths, motion and reaction to a
 * changing mesh. The fixture builds two rooms joined by a doorway and a walled-off third, adds a
 * surface that supplies the mesh, and steps the runtime by hand at 0.02 s, so 50 steps are one
 * second. Tests place agents, set destinations, step, and compare positions on the ground plane.
 * Others query NavService directly to see how obstacles, colliders and surface settings open or
 * block the doorway.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_service.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/nav/nav_test_world.h"

namespace {

using namespace engine;

// Height is dropped, so a small vertical offset between an agent and its target does not count as
// distance.
float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(Vec3(a.x - b.x, 0, a.z - b.z));
}

// Each test gets a fresh fixture with its own runtime, scene and surface. The raw pointers are
// handles that the fixture does not free.
class NavWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        // The log setting is static and outlives the fixture, which is why TearDown turns the
        // output back on.
        Log::SetStderr(false);
        ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        scene = SceneManager::CreateScene("T");
        navtest::BuildScene(*scene, navtest::TwoRoomsAndAClosedRoomLayout());
        surface = scene->CreateObject("Navigation")->AddComponent<NavMeshSurface>();
    }
    void TearDown() override { Log::SetStderr(true); }

    NavMeshAgent* Agent(const std::string& name, const Vec3& pos) {
        GameObject* o = scene->CreateObject(name);
        // The position is set before the agent component is added, so the component starts with
        // its object already in place.
        o->transform().SetPosition(pos);
        return o->AddComponent<NavMeshAgent>();
    }
    NavMeshObstacle* DoorObstacle() {
        GameObject* o = scene->CreateObject("DoorLeaf");
        // The doorway point is on the floor, so raising the centre by 1 makes the 2 m high box
        // stand on it. Carving is left at its default, which the jammed-door tests depend on.
        o->transform().SetPosition(navtest::DoorwayAB() + Vec3(0, 1, 0));
        auto* ob = o->AddComponent<NavMeshObstacle>();
        ob->SetSize({0.1f, 2, 2});
        return ob;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Step(0.02f);
    }
    // Steps until the agent stands still at the end of its path (or `max` frames).
    int WalkUntilArrived(NavMeshAgent* a, int max = 1000) {
        for (int i = 0; i < max; ++i) {
            rt.Step(0.02f);
            // The first frames are passed over because an agent that has not yet picked up speed
            // looks the same as one that has arrived. On a timeout max is returned; callers here
            // check the final position instead of the result.
            if (i > 5 && glm::length(a->velocity()) < 0.01f && !a->pathPending()) return i;
        }
        return max;
    }

    Runtime rt;
    Scene* scene = nullptr;
    NavMeshSurface* surface = nullptr;
};

TEST_F(NavWorld, AgentWalksThroughTheDoorwayAroundTheWallsAndStopsWithinStoppingDistance) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 8});
    a->SetStoppingDistance(0.5f);
    const Vec3 target{18, 0, 2};
    ASSERT_TRUE(a->SetDestination(target));
    // The path is ready as soon as SetDestination returns, with no step in between.
    EXPECT_TRUE(a->hasPath());
    EXPECT_FALSE(a->pathPending());

    Vec3 prev = a->transform().position();
    float crossedAt = -1;
    bool facedItsWay = false;
    for (int i = 0; i < 1000; ++i) {
        rt.Step(0.02f);
        const Vec3 p = a->transform().position();
        // Catches the step that passes the dividing wall at x = 10 and keeps its z. If the agent
        // does not cross, crossedAt stays -1 and the doorway check below fails.
        if (prev.x < 10 && p.x >= 10) crossedAt = p.z;
        // Never inside a wall or its clearance.
        ASSERT_GT(p.x, 0.4f);
        ASSERT_LT(p.x, 19.6f);
        ASSERT_GT(p.z, 0.4f);
        ASSERT_LT(p.z, 9.6f);
        EXPECT_NEAR(p.y, 0, 0.02f);
        const Vec3 v{a->velocity().x, 0, a->velocity().z};
        // The heading is judged only above 3 m/s, where the direction of travel is well defined
        // and normalize cannot divide by zero. A dot product of 0.95 is about 18 degrees, and one
        // such frame is enough.
        if (glm::length(v) > 3.0f && glm::dot(a->transform().forward(), glm::normalize(v)) > 0.95f)
            facedItsWay = true;
        prev = p;
        if (i > 5 && glm::length(a->velocity()) < 0.01f) break;
    }
    EXPECT_GT(crossedAt, 4.0f) << "crossed the dividing wall outside the doorway";
    EXPECT_LT(crossedAt, 6.0f) << "crossed the dividing wall outside the doorway";
    EXPECT_TRUE(facedItsWay);
    const float left = Flat(a->transform().position(), target);
    EXPECT_LE(left, 0.5f + 0.05f);
    // Together with the check above this leaves a band from 0.2 to 0.55 m around a stopping
    // distance of 0.5 m.
    EXPECT_GT(left, 0.2f) << "it should brake at the stopping distance, not run onto the target";
    // Arriving does not clear the path, so hasPath alone does not tell whether the agent is still
    // walking.
    EXPECT_TRUE(a->hasPath());
    EXPECT_LE(a->remainingDistance(), 0.55f);
}

TEST_F(NavWorld, RemainingDistanceShrinksAlongTheWalk) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 9});
    NavMeshPath path;
    // CalculatePath only fills the path object; SetDestination below is what sends the agent off.
    // The two lengths should agree.
    ASSERT_TRUE(a->CalculatePath({18, 0, 9}, path));
    ASSERT_TRUE(a->SetDestination({18, 0, 9}));
    float last = a->remainingDistance();
    EXPECT_NEAR(last, path.Length(), 0.5f);
    int samples = 0;
    // Each sample is 10 steps, or 0.2 s. The cap of 200 samples ends the loop after 40 s if the
    // agent gets stuck, and the check on last then fails.
    while (a->remainingDistance() > 0.5f && samples < 200) {
        Steps(10);
        const float now = a->remainingDistance();
        EXPECT_LT(now, last) << "after " << samples << " samples";
        last = now;
        ++samples;
    }
    EXPECT_LT(last, 0.5f);
    // Needing more than five samples shows that the agent walked the distance instead of jumping
    // to the end.
    EXPECT_GT(samples, 5);
}

// The two result flags are kept apart because they can differ: a partial path makes CalculatePath
// return false while SetDestination still accepts the target.
struct TargetCase {
    const char* what;
    Vec3 target;
    bool complete;     // CalculatePath
    bool destination;  // SetDestination
    NavMeshPathStatus status;
};

class NavTargets : public NavWorld, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(NavTargets, CalculatePathIsTrueOnlyForACompletePath) {
    const TargetCase& c = GetParam();
    NavMeshAgent* a = Agent("Walker", navtest::RoomACenter());
    NavMeshPath path;
    EXPECT_EQ(a->CalculatePath(c.target, path), c.complete) << c.what;
    EXPECT_EQ(path.status, c.status) << c.what;
    EXPECT_EQ(a->SetDestination(c.target), c.destination) << c.what;
    EXPECT_EQ(a->hasPath(), c.destination) << c.what;
    Steps(300);
    // Whatever the target, the agent stays on its side of the level.
    EXPECT_LT(a->transform().position().x, 20.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NavTargets,
    ::testing::Values(
        TargetCase{"in the next room", navtest::RoomBCenter(), true, true,
                   NavMeshPathStatus::PathComplete},
        TargetCase{"off the mesh", {5, 0, -30}, false, false, NavMeshPathStatus::PathInvalid},
        TargetCase{"in the walled-off room", navtest::RoomCCenter(), false, true,
                   NavMeshPathStatus::PathPartial}));

// A partial path leads the agent up to the blocked door, where it waits; opening the door must let
// it finish without a new SetDestination.
TEST_F(NavWorld, JammedDoorwayStopsTheAgentAndFreeingItLetsItThrough) {
    NavMeshObstacle* door = DoorObstacle();
    NavMeshAgent* a = Agent("Monster", {3, 0, 5});
    NavMeshPath path;
    EXPECT_FALSE(a->CalculatePath(navtest::RoomBCenter(), path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    ASSERT_TRUE(a->SetDestination(navtest::RoomBCenter()));
    float farthest = 0;
    for (int i = 0; i < 250; ++i) {
        rt.Step(0.02f);
        farthest = std::max(farthest, a->transform().position().x);
    }
    EXPECT_LT(farthest, 9.5f) << "walked into the jammed doorway";
    // The doorway is at x = 10, so the range from 8 to 9.5 means it came up to the door and
    // stopped on its own side.
    EXPECT_GT(farthest, 8.0f) << "should wait at the door";
    EXPECT_EQ(a->pathStatus(), NavMeshPathStatus::PathPartial);

    door->SetEnabled(false);
    // The query follows the change with no step in between, so a removed obstacle must already
    // count when the path is asked for.
    EXPECT_TRUE(a->CalculatePath(navtest::RoomBCenter(), path));
    WalkUntilArrived(a);
    EXPECT_LT(Flat(a->transform().position(), navtest::RoomBCenter()), 0.3f);
}

TEST_F(NavWorld, DoorJammedWhileTheAgentWalksToItStopsIt) {
    NavMeshAgent* a = Agent("Monster", {2, 0, 5});
    ASSERT_TRUE(a->SetDestination(navtest::RoomBCenter()));
    Steps(50);  // a metre or so on its way
    // The agent must still be short of the door, or placing the obstacle would prove nothing.
    ASSERT_LT(a->transform().position().x, 8.0f);
    // No new destination is given: the agent has to notice that the route it is already following
    // is now blocked.
    DoorObstacle();
    float farthest = 0;
    for (int i = 0; i < 300; ++i) {
        rt.Step(0.02f);
        farthest = std::max(farthest, a->transform().position().x);
    }
    EXPECT_LT(farthest, 9.5f);
}

TEST_F(NavWorld, TwoAgentsWalkingHeadOnKeepApartAndBothArrive) {
    NavMeshAgent* a = Agent("A", {2, 0, 5});
    NavMeshAgent* b = Agent("B", {8, 0, 5});
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    ASSERT_TRUE(b->SetDestination({2, 0, 5}));
    float closest = std::numeric_limits<float>::max();
    for (int i = 0; i < 600; ++i) {
        rt.Step(0.02f);
        closest = std::min(closest, Flat(a->transform().position(), b->transform().position()));
    }
    // The limit is 80 percent of the summed radii, so avoidance may let the two overlap slightly.
    // With equal radii r, the centres must stay more than 1.6 r apart.
    EXPECT_GT(closest, 0.8f * (a->radius() + b->radius()));
    EXPECT_LT(Flat(a->transform().position(), {8, 0, 5}), 0.3f);
    EXPECT_LT(Flat(b->transform().position(), {2, 0, 5}), 0.3f);
}

TEST_F(NavWorld, DisablingAnAgentTakesItOffTheMeshAndEnablingPutsItBack) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    Steps(20);
    NavService& nav = NavService::Get();
    EXPECT_EQ(nav.agentCount(), 1);
    a->SetEnabled(false);
    EXPECT_EQ(nav.agentCount(), 0);
    EXPECT_FALSE(a->hasPath());
    const Vec3 held = a->transform().position();
    Steps(20);
    // Exact equality is meant: a disabled agent must not write to the transform at all.
    EXPECT_EQ(a->transform().position(), held);
    a->SetEnabled(true);
    EXPECT_EQ(nav.agentCount(), 1);
    EXPECT_TRUE(a->isOnNavMesh());
    // The old destination is not restored on enabling; a caller has to set it again.
    EXPECT_FALSE(a->hasPath());
}

TEST_F(NavWorld, StoppedAgentBrakesKeepsItsPathAndGoesOnWhenResumed) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    Steps(30);
    a->SetIsStopped(true);
    // One second is given for braking, since stopping this way is gradual, unlike ResetPath.
    Steps(50);
    EXPECT_LT(glm::length(a->velocity()), 0.01f);
    const Vec3 held = a->transform().position();
    Steps(20);
    EXPECT_LT(glm::distance(a->transform().position(), held), 1e-3f);
    // Because the path survives, resuming needs no second SetDestination.
    EXPECT_TRUE(a->hasPath());
    a->SetIsStopped(false);
    WalkUntilArrived(a);
    EXPECT_LT(Flat(a->transform().position(), {8, 0, 5}), 0.3f);
}

TEST_F(NavWorld, ResetPathStopsTheAgentAtOnce) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    Steps(40);
    // Makes sure the agent is really moving, so the zero velocity after the reset means something.
    ASSERT_GT(glm::length(a->velocity()), 1.0f);
    a->ResetPath();
    EXPECT_FALSE(a->hasPath());
    EXPECT_EQ(a->velocity(), Vec3(0));
    // Without a path the remaining distance reads 0, the same as on arrival, so code that waits
    // for arrival should look at hasPath too.
    EXPECT_EQ(a->remainingDistance(), 0.0f);
    const Vec3 held = a->transform().position();
    Steps(20);
    EXPECT_LT(glm::distance(a->transform().position(), held), 1e-3f);
}

TEST_F(NavWorld, WarpMovesTheAgentOnlyOntoTheMesh) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    // No walkable route leads to this room, but Warp needs just a point on the mesh. The path in
    // progress is dropped.
    EXPECT_TRUE(a->Warp(navtest::RoomCCenter()));
    EXPECT_LT(Flat(a->transform().position(), navtest::RoomCCenter()), 1e-3f);
    EXPECT_FALSE(a->hasPath());
    EXPECT_FALSE(a->Warp({5, 0, -30}));
    // A refused warp leaves the agent where the successful one put it.
    EXPECT_LT(Flat(a->transform().position(), navtest::RoomCCenter()), 1e-3f);
}

TEST_F(NavWorld, CodeThatMovesTheObjectMovesTheAgent) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    Steps(2);
    a->transform().SetPosition({2.5f, 0, 5});  // a nudge slides along the mesh
    Steps(1);
    EXPECT_NEAR(a->transform().position().x, 2.5f, 1e-3f);
    a->transform().SetPosition({15, 0, 5});  // a jump places it anew
    // No step runs between the jump and this request, which must be accepted all the same.
    ASSERT_TRUE(a->SetDestination({15, 0, 8}));
    WalkUntilArrived(a);
    EXPECT_LT(Flat(a->transform().position(), {15, 0, 8}), 0.3f);
}

TEST_F(NavWorld, AgentOffTheMeshIsNotPlacedAndSaysSo) {
    LogCapture log;
    NavMeshAgent* a = Agent("Lost", {5, 0, -30});
    Steps(2);
    EXPECT_FALSE(a->isOnNavMesh());
    // Two steps have run and the count is exactly one, so the warning must not repeat with each
    // step.
    EXPECT_EQ(log.Count(LogLevel::Warning, "not on the nav mesh"), 1);
    EXPECT_FALSE(a->SetDestination(navtest::RoomACenter()));
    // Moving the object onto the mesh is enough for the next step to place the agent; it need not
    // be disabled and enabled again.
    a->transform().SetPosition(navtest::RoomACenter());
    Steps(1);
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST_F(NavWorld, DisablingTheSurfaceDropsTheMeshAndEnablingItBuildsItAgain) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    Steps(1);
    ASSERT_TRUE(surface->navMesh());
    ASSERT_TRUE(a->isOnNavMesh());
    surface->SetEnabled(false);
    // The mesh is gone at once, and the agent is off it without a step.
    EXPECT_FALSE(NavService::Get().mesh());
    EXPECT_FALSE(a->isOnNavMesh());
    NavMeshPath path;
    EXPECT_FALSE(a->CalculatePath(navtest::RoomBCenter(), path));
    surface->SetEnabled(true);
    // After enabling, a step is run before the mesh and the agent's place on it are checked.
    Steps(1);
    EXPECT_TRUE(surface->navMesh());
    EXPECT_TRUE(a->isOnNavMesh());
    EXPECT_TRUE(a->CalculatePath(navtest::RoomBCenter(), path));
}

TEST_F(NavWorld, NewSurfaceSettingsRebuildTheMeshAndAgentsWalkOn) {
    NavMeshAgent* a = Agent("Walker", {2, 0, 9});
    ASSERT_TRUE(a->SetDestination({18, 0, 9}));
    Steps(30);
    NavMeshBuildSettings wider = surface->settings();
    // The wider clearance still leaves a way through the 2 m doorway: 2 - 2 * 0.75 = 0.5 m.
    wider.agentRadius = 0.75f;
    surface->SetSettings(wider);
    Steps(1);
    EXPECT_EQ(surface->navMesh()->settings().agentRadius, 0.75f);
    // The agent is under way when its mesh is replaced, and its destination must carry over to the
    // new one.
    EXPECT_TRUE(a->hasPath());
    WalkUntilArrived(a);
    EXPECT_LT(Flat(a->transform().position(), {18, 0, 9}), 0.3f);
}

TEST_F(NavWorld, NonCarvingObstacleLeavesPathsAloneButAgentsWalkAroundIt) {
    GameObject* o = scene->CreateObject("Barrel");
    o->transform().SetPosition({5, 0.5f, 5});
    auto* barrel = o->AddComponent<NavMeshObstacle>();
    // Without carving the obstacle leaves the mesh whole, so avoiding it is up to the agent's
    // steering and not to the path.
    barrel->SetCarving(false);
    barrel->SetSize({1, 1, 1});
    NavMeshAgent* a = Agent("Walker", {2, 0, 5});
    NavMeshPath path;
    ASSERT_TRUE(a->CalculatePath({8, 0, 5}, path));
    // Two corners are just the start and the end, which means the path runs straight through the
    // barrel.
    EXPECT_EQ(path.corners.size(), 2u) << "the straight line is still the path";
    ASSERT_TRUE(a->SetDestination({8, 0, 5}));
    float closest = std::numeric_limits<float>::max();
    for (int i = 0; i < 400; ++i) {
        rt.Step(0.02f);
        closest = std::min(closest, Flat(a->transform().position(), {5, 0, 5}));
    }
    EXPECT_GT(closest, 0.7f);  // the box's half diagonal is 0.71, the agent is 0.5 wide
    EXPECT_LT(Flat(a->transform().position(), {8, 0, 5}), 0.3f);
    EXPECT_FALSE(barrel->isCarved());
}

// The size is measured along the leaf's own axes, before the Euler angles in degrees are applied.
struct LeafCase {
    Vec3 euler, size;
};

class NavTurnedLeaf : public NavWorld, public ::testing::WithParamInterface<LeafCase> {};

// The same closed leaf (2 m wide along Z, 2 m high, 0.1 m thick) set up with
// different local axes: its obstacle blocks the doorway each time.
TEST_P(NavTurnedLeaf, ObstacleBlocksTheDoorwayWhicheverWayTheLeafIsBuilt) {
    GameObject* o = scene->CreateObject("Leaf");
    o->transform().SetPosition(navtest::DoorwayAB() + Vec3(0, 1, 0));
    o->transform().SetEulerAngles(GetParam().euler);
    auto* ob = o->AddComponent<NavMeshObstacle>();
    ob->SetSize(GetParam().size);
    const NavObstacleBox box = ob->WorldBox();
    EXPECT_NEAR(box.center.x, 10, 1e-4f);
    EXPECT_NEAR(box.center.z, 5, 1e-4f);
    // Its footprint: thin across X, the doorway's width along Z, 2 m high.
    const float c = std::abs(std::cos(glm::radians(box.yawDegrees))),
                s = std::abs(std::sin(glm::radians(box.yawDegrees)));
    // Half the width across X of a box turned by the yaw is |cos| * x + |sin| * z. With a yaw of
    // 90 and half extents of 1 and 0.05 that is 0 * 1 + 1 * 0.05 = 0.05, so the check holds
    // however WorldBox splits the turn between yaw and extents.
    EXPECT_NEAR(c * box.halfExtents.x + s * box.halfExtents.z, 0.05f, 1e-3f);
    EXPECT_NEAR(s * box.halfExtents.x + c * box.halfExtents.z, 1.0f, 1e-3f);
    EXPECT_NEAR(box.halfExtents.y, 1.0f, 1e-3f);
    NavMeshPath path;
    EXPECT_FALSE(
        NavService::Get().CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
    // Taking the leaf away must open the route, which proves that the leaf alone was blocking it.
    ob->SetEnabled(false);
    EXPECT_TRUE(
        NavService::Get().CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
}

// The thin 0.1 m side is local X, Z, Y and Y in turn, and each rotation brings it onto world X.
INSTANTIATE_TEST_SUITE_P(Leaves, NavTurnedLeaf,
                         ::testing::Values(LeafCase{{0, 0, 0}, {0.1f, 2, 2}},
                                           LeafCase{{0, 90, 0}, {2, 2, 0.1f}},
                                           LeafCase{{0, 0, 90}, {2, 0.1f, 2}},
                                           LeafCase{{90, 90, 0}, {2, 0.1f, 2}}));

// ---- what the surface takes from the scene ----

struct BlockerCase {
    const char* what;
    // kinematic is read only when body is set, as it is a property of the rigid body.
    bool trigger, body, kinematic, disabled;
    bool blocks;
};

class NavSurfaceRule : public NavWorld, public ::testing::WithParamInterface<BlockerCase> {};

TEST_P(NavSurfaceRule, OnlyEnabledStaticSolidCollidersBlock) {
    const BlockerCase& c = GetParam();
    GameObject* o = scene->CreateObject("Blocker");
    o->transform().SetPosition(navtest::DoorwayAB() + Vec3(0, 1, 0));
    auto* box = o->AddComponent<BoxCollider>();
    // The box fills the 2 m doorway, so whether a path exists depends on this collider alone.
    box->SetSize({0.4f, 2, 2});
    box->SetIsTrigger(c.trigger);
    if (c.body) {
        auto* rb = o->AddComponent<RigidBody>();
        rb->SetUseGravity(false);
        rb->SetIsKinematic(c.kinematic);
    }
    if (c.disabled) box->SetEnabled(false);
    NavMeshPath path;
    // No step runs after the blocker is set up, so the query has to reflect the scene as it is at
    // the time of the call.
    EXPECT_EQ(NavService::Get().CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path),
              !c.blocks)
        << c.what;
}

// A body keeps a collider out of the mesh even when it is kinematic, so a moving door needs a
// NavMeshObstacle to block paths.
INSTANTIATE_TEST_SUITE_P(
    Colliders, NavSurfaceRule,
    ::testing::Values(BlockerCase{"static wall", false, false, false, false, true},
                      BlockerCase{"trigger", true, false, false, false, false},
                      BlockerCase{"dynamic body", false, true, false, false, false},
                      BlockerCase{"kinematic body", false, true, true, false, false},
                      BlockerCase{"disabled collider", false, false, false, true, false}));

TEST_F(NavWorld, SceneWithoutAGroundLayerHasNoMeshAndSaysWhy) {
    LogCapture log;
    // The capture is already open here, so messages from the setter and from the mesh query below
    // both land in it.
    surface->SetWalkableLayer("Lava");
    EXPECT_FALSE(NavService::Get().mesh());
    EXPECT_TRUE(log.Contains("no layer is named 'Lava'"));
    EXPECT_TRUE(log.Contains("no nav mesh"));
}

TEST_F(NavWorld, InstantiatedAgentKeepsItsSettings) {
    NavMeshAgent* a = Agent("Template", {2, 0, 5});
    a->SetSpeed(5);
    a->SetAngularSpeed(360);
    a->SetStoppingDistance(3);
    // The settings differ from one another and are set before copying, so a value lost or mixed up
    // in the copy would show.
    GameObject* copy = Instantiate(*a->gameObject(), Vec3{4, 0, 5}, Quat{1, 0, 0, 0});
    auto* b = copy->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->speed(), 5);
    EXPECT_EQ(b->angularSpeed(), 360);
    EXPECT_EQ(b->stoppingDistance(), 3);
    Steps(1);
    // The template stays in the scene, so it and its copy make two.
    EXPECT_EQ(NavService::Get().agentCount(), 2);
}

}  // namespace
