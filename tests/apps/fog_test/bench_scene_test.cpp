// The fog test bench: the scene runs on its own, its buttons place sources,
// walls and enemies, and its camera rig zooms and scrolls.

#include <gtest/gtest.h>

#include "apps/fog_test/bench_scene.h"
#include "apps/fog_test/camera_movement.h"
#include "apps/fog_test/demo_spawner.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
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
