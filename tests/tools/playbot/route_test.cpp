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
#include "engine/nav/nav_mesh_surface.h"
#include "engine/nav/nav_service.h"
#include "engine/nav/nav_types.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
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
        Box(*s, "WallSouth", {10, 1.5f, 2}, {0.2f, 3, 4}, "Default");
        Box(*s, "WallNorth", {10, 1.5f, 8}, {0.2f, 3, 4}, "Default");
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

TEST_F(TwoRooms, GoalsOffTheMeshHaveNoRoute) {
    EXPECT_TRUE(playbot::FindRoute({3, 0, 5}, {17, 0, 5}));
    EXPECT_FALSE(playbot::FindRoute({3, 0, 5}, {40, 0, 5}));
    EXPECT_EQ(playbot::RouteLength({3, 0, 5}, {40, 0, 5}), kInf);
}

}  // namespace
