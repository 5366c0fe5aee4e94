// The fog test bench: the scene runs on its own, its buttons place sources,
// walls and enemies, and its camera rig zooms and scrolls.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "apps/fog_test/bench_scene.h"
#include "apps/fog_test/camera_movement.h"
#include "apps/fog_test/demo_spawner.h"
#include "apps/fog_test/movement_component.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "game/fog/vision_handler.h"
#include "tests/game/fog/fog_test_world.h"

using engine::GameObject;
using engine::Input;
using engine::Vec3;
using fogtest::FogWorld;

TEST(FogBench, TheSceneLoadsAndRunsWithoutWarningsAndItsButtonsSpawn) {
    FogWorld w;
    fog_test::RegisterBenchTypes();
    ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
    engine::LogCapture log;
    auto loaded = engine::SceneManager::LoadScene(fog_test::kFogTestSceneName);
    ASSERT_TRUE(loaded) << loaded.error;
    w.Step(2);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    for (const auto& e : log.Entries())
        if (e.level != engine::LogLevel::Info) ADD_FAILURE() << e.text;
    ASSERT_TRUE(game::FogOfWarManager::INSTANCE);
    EXPECT_GE(game::FogOfWarManager::INSTANCE->m_VisionBlockers.size(), 7u);
    const int sources = game::VisionHandler::INSTANCE().Count();
    EXPECT_EQ(sources, 1);  // the unit

    auto* spawner = engine::FindObjectOfType<fog_test::DemoSpawner>();
    ASSERT_TRUE(spawner);
    spawner->m_Player->transform().SetPosition({-30, 0, -30});
    engine::GameObject* vision = spawner->SpawnVision();
    engine::GameObject* wall = spawner->SpawnWall();
    engine::GameObject* enemy = spawner->SpawnEnemy();
    ASSERT_TRUE(vision && wall && enemy);
    EXPECT_EQ(vision->transform().position(), Vec3(-30, 0, -30));
    EXPECT_EQ(enemy->scene(), engine::SceneManager::GetActiveScene());
    w.Step(2);
    EXPECT_EQ(game::VisionHandler::INSTANCE().Count(), sources + 1);
    EXPECT_GE(game::FogOfWarManager::INSTANCE->m_VisionBlockers.size(), 8u);
}

TEST(FogBench, TheCameraRigZoomsWithTheWheelAndScrollsAtTheBorders) {
    FogWorld w;
    Input::Reset();
    Input::SetScreenSize({1000, 500});
    GameObject* rig = w.scene->CreateObject("Rig");
    rig->SetActive(false);
    rig->CreateChild("Camera");
    auto* cam = rig->AddComponent<fog_test::CameraMovement>();
    rig->SetActive(true);
    Input::SetMousePosition({500, 250});  // the middle: no scrolling
    w.Step();
    EXPECT_FLOAT_EQ(cam->m_CurrentZoomLevel, 25);

    Input::NewFrame();
    Input::AddScroll(1);
    w.Step(1, 0.02f);
    EXPECT_FLOAT_EQ(cam->m_CurrentZoomLevel, 19);  // 1 x 300 x 0.02 = 6
    for (int i = 0; i < 5; ++i) {
        Input::NewFrame();
        Input::AddScroll(1);
        w.Step(1, 0.02f);
    }
    EXPECT_FLOAT_EQ(cam->m_CurrentZoomLevel, 10);
    Input::NewFrame();
    w.Step();
    const Vec3 child = cam->m_Child->transform().localPosition();
    EXPECT_NEAR(glm::length(child), 10, 1e-4f);
    EXPECT_NEAR(child.y, 10 * std::cos(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(cam->m_Child->transform().localEulerAngles().x, 60, 1e-3f);
    EXPECT_NEAR(cam->m_Child->transform().localEulerAngles().y, 180, 1e-3f);

    Input::SetMousePosition({30, 250});  // 3 % from the left edge
    w.Step(50, 0.02f);                   // 1 s
    EXPECT_NEAR(rig->transform().position().x, 20, 1e-3f);
    w.Step(200, 0.02f);
    EXPECT_FLOAT_EQ(rig->transform().position().x, 64);  // the limit

    Input::SetMousePosition({500, 10});  // near the bottom: towards +Z
    w.Step(50, 0.02f);
    EXPECT_NEAR(rig->transform().position().z, 20, 1e-3f);

    const Vec3 before = rig->transform().position();
    Input::SetMousePosition({-20, 600});  // outside the window
    w.Step(10);
    EXPECT_EQ(rig->transform().position(), before);
    Input::Reset();
}

// The bench loaded on a 1000 x 500 screen with no pointer fed yet.
class FogBenchPointer : public ::testing::Test {
  protected:
    void SetUp() override {
        fog_test::RegisterBenchTypes();
        ASSERT_TRUE(fogtest::UseBackend(game::FogBackend::Cpu));
        Input::Reset();
        Input::SetScreenSize({1000, 500});
        auto loaded = engine::SceneManager::LoadScene(fog_test::kFogTestSceneName);
        ASSERT_TRUE(loaded) << loaded.error;
        w.Step(2);
        rig = engine::FindObjectOfType<fog_test::CameraMovement>();
        agent = engine::FindObjectOfType<engine::NavMeshAgent>();
        ASSERT_TRUE(rig && agent);
    }
    void TearDown() override { Input::Reset(); }

    FogWorld w;
    fog_test::CameraMovement* rig = nullptr;
    engine::NavMeshAgent* agent = nullptr;
};

TEST_F(FogBenchPointer, OnItsFirstFrameThePointerIsConfinedAndTheViewStaysOnTheUnit) {
    EXPECT_TRUE(Input::pointerConfined());
    EXPECT_EQ(Input::mousePosition(), engine::Vec2(500, 250));
    const Vec3 start = rig->transform().position();
    w.Step(100);  // 2 s: a pointer read as the corner would have scrolled 40 units
    EXPECT_EQ(rig->transform().position(), start);
}

TEST_F(FogBenchPointer, AClickOffTheWalkableMaskOrFartherThan100UnitsLeavesTheDestination) {
    struct Case {
        const char* what;
        float zoom;     // the camera's distance from the rig on the ground
        bool walkable;  // the ground is in the unit's walkable mask
        bool moves;
    };
    const Case cases[] = {
        {"on the ground, 25 units away", 25, true, true},
        {"on the ground, 90 units away", 90, true, true},
        {"on the ground, 150 units away", 150, true, false},
        {"on ground outside the mask", 25, false, false},
    };
    auto* mover = agent->gameObject()->GetComponent<fog_test::MovementComponent>();
    ASSERT_TRUE(mover);
    const uint32_t walkable = mover->m_WalkableMask;
    // Each click aims at a point of its own, so a destination that moves is seen.
    float x = 4;
    for (const Case& c : cases) {
        rig->m_MinZoomDistance = rig->m_MaxZoomDistance = rig->m_CurrentZoomLevel = c.zoom;
        rig->transform().SetPosition({x, 0, -6});
        mover->m_WalkableMask = c.walkable ? walkable : 0u;
        Input::NewFrame();
        w.Step();  // the camera takes its place
        const Vec3 before = agent->destination();
        Input::NewFrame();
        Input::PushPointer({0, engine::PointerPhase::Down, {500, 250}});  // the rig's point
        w.Step();
        Input::NewFrame();
        Input::PushPointer({0, engine::PointerPhase::Up, {500, 250}});
        w.Step();
        // Where the pointer's line of sight meets the ground's top (y = 0): on
        // the 128 x 128 ground in every case, nearer or farther than 100 units.
        const engine::Ray ray = engine::Camera::main()->ScreenPointToRay({500, 250});
        const Vec3 ground = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
        EXPECT_LT(std::max(std::abs(ground.x), std::abs(ground.z)), 60) << c.what;
        EXPECT_EQ(glm::distance(ray.origin, ground) < 100, c.zoom < 100) << c.what;
        if (c.moves) {
            EXPECT_NEAR(agent->destination().x, ground.x, 0.5f) << c.what;
            EXPECT_NEAR(agent->destination().z, ground.z, 0.5f) << c.what;
            EXPECT_NE(agent->destination(), before) << c.what;
        } else {
            EXPECT_EQ(agent->destination(), before) << c.what;
        }
        x += 4;
    }
}
