// The bot's tour planner and its steering over a nav mesh built in code.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_service.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "tools/playbot/monster_sight.h"
#include "tools/playbot/pursuit.h"
#include "tools/playbot/route.h"
#include "tools/playbot/steering.h"

namespace {

using engine::Vec2;
using engine::Vec3;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Goals on a line, lengths |a - b|: goal i at goals[i], then the start, then
// the finish. `cut` makes a goal unreachable from everywhere.
std::vector<std::vector<float>> LineLengths(const std::vector<float>& goals, float start,
                                            float finish, int cut = -1) {
    std::vector<float> at = goals;
    at.push_back(start);
    at.push_back(finish);
    std::vector<std::vector<float>> d(at.size(), std::vector<float>(at.size()));
    for (size_t i = 0; i < at.size(); ++i)
        for (size_t j = 0; j < at.size(); ++j)
            d[i][j] = (static_cast<int>(i) == cut || static_cast<int>(j) == cut) && i != j
                          ? kInf
                          : std::abs(at[i] - at[j]);
    return d;
}

struct TourCase {
    const char* name;
    std::vector<float> goals;
    float start;
    float finish;
    bool hasFinish;
    int cut;
    std::vector<int> order;
};

void PrintTo(const TourCase& c, std::ostream* os) {
    *os << c.name;
}

class TourOrder : public ::testing::TestWithParam<TourCase> {};

TEST_P(TourOrder, VisitsEveryGoalOnTheShortestWayToTheFinish) {
    const TourCase& c = GetParam();
    const auto d = LineLengths(c.goals, c.start, c.finish, c.cut);
    EXPECT_EQ(playbot::PlanTourFromLengths(d, static_cast<int>(c.goals.size()), c.hasFinish),
              c.order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TourOrder,
    ::testing::Values(
        TourCase{"AlongTheWay", {3, 1, 2}, 0, 4, true, -1, {1, 2, 0}},
        // The goal behind the start comes first, not last: the way back would be long.
        TourCase{"BehindTheStartFirst", {5, -1}, 0, 6, true, -1, {1, 0}},
        // Without a finish the far end is left for last.
        TourCase{"OpenEndedFromTheNearSide", {-1, 5}, 0, 0, false, -1, {0, 1}},
        TourCase{"UnreachableGoalLast", {2, 1, 3}, 0, 4, true, 0, {1, 2, 0}},
        TourCase{"NoGoals", {}, 0, 4, true, -1, {}},
        // More goals than the exact planner takes: nearest first covers them all.
        TourCase{"ManyGoalsNearestFirst",
                 {14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
                 0,
                 15,
                 true,
                 -1,
                 {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two 10 m rooms along +X joined by a 2 m doorway at z 4..6 in the wall at x = 10.
struct TwoRooms : ::testing::Test {
    std::unique_ptr<engine::Runtime> rt;

    void Box(engine::Scene& s, const char* name, Vec3 center, Vec3 size, const char* layer) {
        engine::GameObject* o = s.CreateObject(name);
        o->SetLayer(engine::Layers::NameToLayer(layer));
        o->transform().SetPosition(center);
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
    }

    void SetUp() override {
        engine::Log::SetStderr(false);
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        engine::Physics::RegisterTypes();
        engine::RegisterNavTypes();
        rt = std::make_unique<engine::Runtime>();
        engine::Scene* s = engine::SceneManager::CreateScene("Rooms");
        Box(*s, "Floor", {10, -0.1f, 5}, {20, 0.2f, 10}, "Ground");
        // Walls block sight on "Block", as the level builder's do.
        Box(*s, "WallSouth", {10, 1.5f, 2}, {0.2f, 3, 4}, "Block");
        Box(*s, "WallNorth", {10, 1.5f, 8}, {0.2f, 3, 4}, "Block");
        s->CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
        rt->Step(0.02f);
        ASSERT_TRUE(engine::NavService::Get().mesh());
    }
};

TEST_F(TwoRooms, SteeringLeadsThroughTheDoorwayWithoutCuttingTheWall) {
    playbot::Steering steer;
    Vec3 at{3, 0, 9};
    steer.SetGoal({17, 0, 1}, 0.3f);
    float t = 0;
    const float dt = 1.0f / 60;
    for (int frame = 0; frame < 600 && !steer.Arrived(); ++frame, t += dt) {
        const Vec2 stick = steer.Steer(at, t);
        ASSERT_LE(glm::length(stick), 1.0001f);
        const Vec3 next = at + Vec3(stick.x, 0, stick.y) * 8.0f * dt;
        // Crossing the wall's line anywhere but the doorway would go through the wall.
        if ((at.x < 10) != (next.x < 10)) {
            EXPECT_TRUE(next.z > 4 && next.z < 6) << next.z;
        }
        at = next;
    }
    EXPECT_TRUE(steer.Arrived());
    // About 19 m of route at 8 m/s, slowing down at the end.
    EXPECT_LT(t, 3.5f);
}

TEST_F(TwoRooms, SteeringStepsAsideWhenHeldStickGainsNoGround) {
    playbot::Steering steer;
    const Vec3 at{3, 0, 5};
    steer.SetGoal({8, 0, 5}, 0.3f);
    const Vec2 first = steer.Steer(at, 0);
    EXPECT_GT(first.x, 0.9f);
    // The player does not move (a crate in the way): within a second the stick turns sideways.
    Vec2 stick = first;
    for (float t = 0; t < 1.0f; t += 1.0f / 60) stick = steer.Steer(at, t);
    EXPECT_EQ(steer.sidesteps(), 1);
    EXPECT_LT(glm::dot(stick, first), 0.5f);
}

TEST_F(TwoRooms, SteeringBendsRoundABodyOnTheWay) {
    playbot::Steering steer;
    steer.SetBodies({{{5, 0, 5}, 1.0f}});
    const Vec3 at{2, 0, 5};
    steer.SetGoal({8, 0, 5}, 0.3f);
    const Vec2 stick = steer.Steer(at, 0);
    // Straight east would run into the body; the stick leans past it.
    EXPECT_GT(stick.x, 0.9f);
    EXPECT_GT(std::abs(stick.y), 0.3f);
    steer.SetBodies({});
    steer.SetGoal({8, 0, 6}, 0.3f);
    steer.SetGoal({8, 0, 5}, 0.3f);
    EXPECT_NEAR(steer.Steer(at, 1).y, 0.0f, 1e-3f);
}

// A monster that walks after Zorelle over the mesh: leading her off ahead of
// it keeps her clear however it turns, leading her back past it does not, and
// its scream buys the time to slip by.
TEST_F(TwoRooms, PursuitClearanceTellsTheWayAwayFromTheWayPastTheMonster) {
    const playbot::Chaser behind{{2, 0, 5}, 5.0f, 4.0f, 0.0f};
    const std::vector<Vec3> away{{8, 0, 5}, {18, 0, 5}};
    const std::vector<Vec3> back{{8, 0, 5}, {1, 0, 8}};
    playbot::PursuitSettings s;
    s.zorelleSpeed = 6;
    EXPECT_GT(playbot::PursuitClearance(away, {behind}, s), 0.0f);
    EXPECT_LT(playbot::PursuitClearance(back, {behind}, s), 0.0f);
    // Standing where she is while it walks over: caught.
    EXPECT_LT(playbot::PursuitClearance({{8, 0, 5}, {8.1f, 0, 5}}, {behind}, s, 1.0f), 0.0f);
    // Screaming long enough, it stays put while she goes by at 10 m (15 m on).
    const playbot::Chaser screaming{{5, 0, 5}, 5.0f, 4.0f, 6.0f};
    const std::vector<Vec3> by{{5, 0, 9.5f}, {18, 0, 5}};
    EXPECT_GT(playbot::PursuitClearance(by, {screaming}, s), 0.0f);
    EXPECT_EQ(playbot::PursuitClearance(away, {}, s), kInf);
}

// A caller that only asks whether a way beats a figure has the playing
// forward end once it cannot: the figure then is where it stopped, no less
// than the whole one, and below the mark the caller set.
TEST_F(TwoRooms, PursuitClearanceEndsWhenTheCallerHasEnough) {
    const playbot::Chaser behind{{2, 0, 5}, 5.0f, 4.0f, 0.0f};
    const std::vector<Vec3> away{{8, 0, 5}, {18, 0, 5}};
    playbot::PursuitSettings s;
    s.zorelleSpeed = 6;
    const float whole = playbot::PursuitClearance(away, {behind}, s);
    ASSERT_GT(whole, 0.0f);
    int asked = 0;
    const auto never = [&asked](float) {
        ++asked;
        return false;
    };
    EXPECT_EQ(playbot::PursuitClearance(away, {behind}, s, 0, never), whole);
    const int steps = asked;
    const float mark = whole + 1.0f;
    asked = 0;
    const auto below = [&](float c) {
        ++asked;
        return c < mark;
    };
    const float cut = playbot::PursuitClearance(away, {behind}, s, 0, below);
    EXPECT_LT(cut, mark);
    EXPECT_GE(cut, whole);
    EXPECT_LT(asked, steps);
}

TEST_F(TwoRooms, MonsterNoticesOnlyWhatIsInItsBoxAndInSight) {
    playbot::MonsterView m;
    m.position = {5, 0, 5};
    m.forward = m.senseForward = {1, 0, 0};
    m.senseRight = {0, 0, -1};
    m.senseCenter = {9, 0, 5};
    m.senseHalf = {4, 4.5f};
    EXPECT_TRUE(playbot::MightNotice(m, {8, 0, 6}, 0));
    // Behind it, beyond the few metres it may turn in.
    EXPECT_FALSE(playbot::MightNotice(m, {0, 0, 5}, 0));
    EXPECT_TRUE(playbot::MightNotice(m, {0, 0, 5}, 1.0f));
    // Ahead in its box, but round the wall beside the doorway.
    EXPECT_TRUE(playbot::InSenseRange(m, {12, 0, 8.5f}, 0));
    EXPECT_FALSE(playbot::LineOfSight(m, {12, 0, 8.5f}));
    EXPECT_FALSE(playbot::MightNotice(m, {12, 0, 8.5f}, 0));
}

TEST_F(TwoRooms, RouteMemoAnswersAsTheSearchDoesAndFollowsABoxCarvedIntoTheMesh) {
    const Vec3 a{3, 0, 5}, b{17, 0, 5};
    const auto searched = playbot::FindRoute(a, b);
    ASSERT_TRUE(searched && searched->complete);
    playbot::RouteMemo memo;
    const playbot::RouteMemo::Use use(memo);
    memo.BeginFrame({});
    for (int ask = 0; ask < 2; ++ask) {
        const auto kept = playbot::FindRoute(a, b);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->corners, searched->corners);
        EXPECT_EQ(kept->length, searched->length);
    }
    EXPECT_GE(memo.hits(), 1);

    // A box in the doorway cuts the way; the memo's answers follow the mesh.
    engine::GameObject* leaf = engine::SceneManager::GetActiveScene()->CreateObject("Leaf");
    leaf->transform().SetPosition({10, 1, 5});
    auto* obstacle = leaf->AddComponent<engine::NavMeshObstacle>();
    obstacle->SetSize({0.4f, 2, 2.4f});
    rt->Step(0.02f);
    ASSERT_TRUE(obstacle->isCarved());
    memo.BeginFrame({obstacle->WorldBox()});
    EXPECT_EQ(playbot::RouteLength(a, b), kInf);
    obstacle->SetEnabled(false);
    rt->Step(0.02f);
    memo.BeginFrame({});
    EXPECT_EQ(playbot::RouteLength(a, b), searched->length);
}

TEST_F(TwoRooms, GoalsOffTheMeshHaveNoRoute) {
    EXPECT_TRUE(playbot::FindRoute({3, 0, 5}, {17, 0, 5}));
    EXPECT_FALSE(playbot::FindRoute({3, 0, 5}, {40, 0, 5}));
    EXPECT_EQ(playbot::RouteLength({3, 0, 5}, {40, 0, 5}), kInf);
}

}  // namespace
