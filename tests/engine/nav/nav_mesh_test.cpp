#include "engine/nav/nav_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"

#include "tests/engine/nav/nav_test_world.h"

namespace {

using namespace engine;

std::unique_ptr<NavMesh> BuildTwoRooms() {
    return NavMesh::Build(navtest::TwoRoomsAndAClosedRoom(), NavMeshBuildSettings{});
}

bool OnMesh(const NavMesh& mesh, const Vec3& p) {
    Vec3 hit;
    return mesh.SamplePosition(p, hit, 0.05f);
}

TEST(NavMesh, PathFromRoomToRoomGoesThroughTheDoorway) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({2, 0, 9}, {18, 0, 9}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().x, 2, 1e-3);
    EXPECT_NEAR(path.corners.back().x, 18, 1e-3);
    // Where it crosses the dividing wall, it is inside the 2 m doorway and clear
    // of its jambs by about the agent radius (outlines may stray a voxel).
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const Vec3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.x - 10) * (b.x - 10) > 0) continue;
        const float z = a.z + (b.z - a.z) * (10 - a.x) / (b.x - a.x);
        EXPECT_GE(z, 4.3f);
        EXPECT_LE(z, 5.7f);
    }
    EXPECT_GT(path.Length(), 16.0f);  // longer than the straight line through the wall
}

TEST(NavMesh, FloorsLieOnTheMesh) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    Vec3 hit;
    ASSERT_TRUE(mesh->SamplePosition({5, 0.5f, 5}, hit, 0.1f));
    EXPECT_NEAR(hit.y, 0, 0.01f);  // on the floor, not a voxel above it
    EXPECT_FALSE(mesh->SamplePosition({5, 0, 0.2f}, hit, 0.1f));  // inside the wall's clearance
}

struct UnreachableCase {
    const char* what;
    Vec3 target;
    NavMeshPathStatus status;
};

class NavMeshUnreachable : public ::testing::TestWithParam<UnreachableCase> {};

TEST_P(NavMeshUnreachable, HasNoCompletePath) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    EXPECT_FALSE(mesh->CalculatePath(navtest::RoomACenter(), GetParam().target, path));
    EXPECT_EQ(path.status, GetParam().status) << GetParam().what;
    if (path.status == NavMeshPathStatus::PathPartial) {
        ASSERT_FALSE(path.corners.empty());
        EXPECT_LT(path.corners.back().x, 20.0f);  // it ends on the reachable side
    } else {
        EXPECT_TRUE(path.corners.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, NavMeshUnreachable,
    ::testing::Values(
        UnreachableCase{"far off the level", {5, 0, -30}, NavMeshPathStatus::PathInvalid},
        UnreachableCase{"high above the floor", {5, 8, 5}, NavMeshPathStatus::PathInvalid},
        UnreachableCase{"in the walled-off room", navtest::RoomCCenter(),
                        NavMeshPathStatus::PathPartial}));

TEST(NavMesh, ObstacleInTheDoorwayCutsThePathAndRemovingItRestoresIt) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    // A closed door leaf: 2 m wide, 2 m high, 0.1 m thick, in the doorway.
    const NavObstacleId door = mesh->AddObstacle({{10, 1, 5}, {0.05f, 1, 1}, 0});
    ASSERT_NE(door, 0u);
    EXPECT_EQ(mesh->obstacleCount(), 1);
    EXPECT_FALSE(mesh->CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    // Room A itself is still whole.
    EXPECT_TRUE(mesh->CalculatePath(navtest::RoomACenter(), {2, 0, 2}, path));

    mesh->RemoveObstacle(door);
    EXPECT_EQ(mesh->obstacleCount(), 0);
    EXPECT_TRUE(mesh->CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
    mesh->RemoveObstacle(door);  // a stale id is ignored
    EXPECT_EQ(mesh->obstacleCount(), 0);
}

TEST(NavMesh, ObstacleKeepsAgentsARadiusAwayFromIt) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    mesh->AddObstacle({{5, 1, 5}, {0.5f, 1, 0.5f}, 0});  // x 4.5 .. 5.5
    EXPECT_FALSE(OnMesh(*mesh, {5, 0, 5}));
    EXPECT_FALSE(OnMesh(*mesh, {5.8f, 0, 5}));  // within the 0.5 m radius of its face
    EXPECT_TRUE(OnMesh(*mesh, {6.3f, 0, 5}));
}

TEST(NavMesh, ObstaclesComeAndGoAsOftenAsDoorsJamEvenWhereNothingIsWalkable) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    NavMeshPath path;
    for (int i = 0; i < 2 * NavMeshBuildSettings{}.maxObstacles; ++i) {
        const NavObstacleId door = mesh->AddObstacle({{10, 1, 5}, {0.05f, 1, 1}, 0});
        const NavObstacleId inWall = mesh->AddObstacle({{10, 1, 1}, {0.05f, 1, 0.2f}, 0});
        ASSERT_NE(door, 0u) << i;
        ASSERT_NE(inWall, 0u) << i;
        mesh->RemoveObstacle(inWall);
        mesh->RemoveObstacle(door);
    }
    EXPECT_TRUE(mesh->CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
}

struct YawCase {
    float yaw;
    Vec3 covered, free;
};

class NavMeshObstacleYaw : public ::testing::TestWithParam<YawCase> {};

// A 4 m long, thin box, its length along its own +Z: yaw turns +Z toward +X.
TEST_P(NavMeshObstacleYaw, TurnsTheBoxAboutUp) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    const YawCase& c = GetParam();
    ASSERT_TRUE(OnMesh(*mesh, c.covered));
    mesh->AddObstacle({{5, 1, 5}, {0.05f, 1, 2}, c.yaw});
    EXPECT_FALSE(OnMesh(*mesh, c.covered)) << c.yaw;
    EXPECT_TRUE(OnMesh(*mesh, c.free)) << c.yaw;
}

INSTANTIATE_TEST_SUITE_P(Yaws, NavMeshObstacleYaw,
                         ::testing::Values(YawCase{0, {5, 0, 6.5f}, {6.5f, 0, 5}},
                                           YawCase{90, {6.5f, 0, 5}, {5, 0, 6.5f}},
                                           YawCase{45, {6.1f, 0, 6.1f}, {6.1f, 0, 3.9f}},
                                           YawCase{-45, {6.1f, 0, 3.9f}, {6.1f, 0, 6.1f}}));

TEST(NavMesh, BuildFailsClearlyWithoutWalkableGeometry) {
    navtest::Layout walls;
    navtest::AddWallX(walls, 0, 10, 0);
    EXPECT_FALSE(NavMesh::Build(navtest::ToGeometry(walls), {}));
    NavMeshBuildSettings bad;
    bad.agentRadius = 0;
    EXPECT_FALSE(NavMesh::Build(navtest::TwoRoomsAndAClosedRoom(), bad));
}

TEST(NavMesh, AbsurdSettingsAreRefusedWithTheFieldNamed) {
    struct Case {
        const char* field;
        void (*set)(NavMeshBuildSettings&);
    };
    const float inf = std::numeric_limits<float>::infinity();
    static float huge = 1e9f, nan = std::nanf(""), tiny = 1e-9f, infinity = inf;
    const Case cases[] = {
        {"agentRadius", [](NavMeshBuildSettings& s) { s.agentRadius = huge; }},
        {"agentRadius", [](NavMeshBuildSettings& s) { s.agentRadius = nan; }},
        {"agentRadius", [](NavMeshBuildSettings& s) { s.agentRadius = infinity; }},
        {"agentRadius / cellSize", [](NavMeshBuildSettings& s) { s.agentRadius = 60; }},
        {"agentHeight", [](NavMeshBuildSettings& s) { s.agentHeight = huge; }},
        {"agentClimb", [](NavMeshBuildSettings& s) { s.agentClimb = huge; }},
        {"agentSlope", [](NavMeshBuildSettings& s) { s.agentSlope = nan; }},
        {"cellSize", [](NavMeshBuildSettings& s) { s.cellSize = tiny; }},
        {"cellSize", [](NavMeshBuildSettings& s) { s.cellSize = huge; }},
        {"cellHeight", [](NavMeshBuildSettings& s) { s.cellHeight = tiny; }},
        {"maxEdgeError", [](NavMeshBuildSettings& s) { s.maxEdgeError = huge; }},
    };
    for (const Case& c : cases) {
        NavMeshBuildSettings bad;
        c.set(bad);
        LogCapture log;
        EXPECT_FALSE(NavMesh::Build(navtest::TwoRoomsAndAClosedRoom(), bad)) << c.field;
        EXPECT_EQ(log.Count(LogLevel::Error, std::string("Nav mesh build: ") + c.field + " = "), 1)
            << c.field;
    }
}

TEST(NavMesh, GeometryTooLargeForTheGridIsRefused) {
    navtest::Layout far;
    navtest::AddFloor(far, 0, 0, 10, 10);
    navtest::AddFloor(far, 1e9f, 0, 1e9f + 128, 128);  // more cells away than an int counts
    LogCapture log;
    EXPECT_FALSE(NavMesh::Build(navtest::ToGeometry(far), {}));
    EXPECT_EQ(log.Count(LogLevel::Error, "Nav mesh build: the walkable area"), 1);
}

TEST(NavMesh, SteepFloorsAreNotWalkable) {
    NavGeometry g;
    // A 60 degree ramp marked walkable next to a flat floor.
    g.AddBox({5, 0, 5}, {5, 0.1f, 5}, math::Euler({60, 0, 0}), NavSurfaceKind::Walkable);
    g.AddBounds({20, -0.2f, 0}, {30, 0, 10}, NavSurfaceKind::Walkable);
    auto mesh = NavMesh::Build(g, {});
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(OnMesh(*mesh, {25, 0, 5}));
    Vec3 hit;
    EXPECT_FALSE(mesh->SamplePosition({5, 0, 5}, hit, 1.0f));
}

}  // namespace

// A level loaded again builds its mesh again from the same geometry; the
// second build (from the layers kept of the first) must be the same mesh, and
// a geometry that differs in one wall must not get the first one's layers.
TEST(NavMesh, ABuildAgainFromTheSameGeometryIsTheSameMeshAndAChangedOneIsBuiltAnew) {
    const navtest::Layout level = navtest::GridLevelLayout(4, 12, 2, 11);
    NavMesh::ForgetKeptBuilds();
    auto first = NavMesh::Build(navtest::ToGeometry(level), NavMeshBuildSettings{});
    auto again = NavMesh::Build(navtest::ToGeometry(level), NavMeshBuildSettings{});
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->polygonCount(), first->polygonCount());
    const Vec3 from{2, 0, 2};
    for (const Vec3 to : {Vec3{46, 0, 46}, Vec3{30, 0, 6}, Vec3{6, 0, 40}}) {
        NavMeshPath a, b;
        EXPECT_EQ(first->CalculatePath(from, to, a), again->CalculatePath(from, to, b));
        EXPECT_EQ(a.corners, b.corners) << to.x << ", " << to.z;
    }
    // Obstacles carve the rebuilt mesh as they carve the first.
    const NavObstacleBox box{{24, 1, 24}, {3, 1, 3}, 0};
    first->AddObstacle(box);
    again->AddObstacle(box);
    NavMeshPath a, b;
    first->CalculatePath(from, {46, 0, 46}, a);
    again->CalculatePath(from, {46, 0, 46}, b);
    EXPECT_EQ(a.corners, b.corners);

    navtest::Layout walled = navtest::TwoRoomsAndAClosedRoomLayout();
    auto open = NavMesh::Build(navtest::ToGeometry(walled), NavMeshBuildSettings{});
    navtest::AddWallZ(walled, 5 - navtest::kDoorWidth / 2, 5 + navtest::kDoorWidth / 2, 10);
    auto closed = NavMesh::Build(navtest::ToGeometry(walled), NavMeshBuildSettings{});
    ASSERT_TRUE(open && closed);
    NavMeshPath path;
    EXPECT_TRUE(open->CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path));
    EXPECT_FALSE(closed->CalculatePath(navtest::RoomACenter(), navtest::RoomBCenter(), path))
        << "the doorway walled up";
}

// A point asked for again after a box was carved over it (and after the box
// went) gets the mesh as it is now, not the answer it got before.
TEST(NavMesh, APointCarvedAwayIsOffTheMeshWhenAskedForAgain) {
    auto mesh = BuildTwoRooms();
    ASSERT_TRUE(mesh);
    const Vec3 centre = navtest::RoomACenter();
    EXPECT_TRUE(OnMesh(*mesh, centre));
    const NavObstacleId box = mesh->AddObstacle({centre + Vec3{0, 1, 0}, {1.5f, 1, 1.5f}, 0});
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(OnMesh(*mesh, centre));
    mesh->RemoveObstacle(box);
    EXPECT_TRUE(OnMesh(*mesh, centre));
}
