// Fog hiding: renderers and objects follow the fog at the one-second checks.

#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "fog_test_world.h"
#include "game/fog/fog_hide_component.h"
#include "game/fog/vision_component.h"

using engine::GameObject;
using engine::Vec3;
using fogtest::FogWorld;

class FogHiding : public ::testing::TestWithParam<game::FogBackend> {
  protected:
    void SetUp() override {
        if (!fogtest::UseBackend(GetParam())) GTEST_SKIP() << "no GL context with compute shaders";
    }
    FogWorld w;
};

INSTANTIATE_TEST_SUITE_P(Backends, FogHiding,
                         ::testing::Values(game::FogBackend::Cpu, game::FogBackend::Gpu),
                         fogtest::BackendName);

TEST_P(FogHiding, RenderersAndObjectsToggleAtTheNextOneSecondCheck) {
    FogWorld::Wake(w.NewManager());
    GameObject* eye = w.scene->CreateObject("Eye");
    eye->transform().SetPosition({-40, 0, -40});
    auto* vision = eye->AddComponent<game::VisionComponent>();
    vision->m_VisionRange = 6;

    GameObject* monster = w.scene->CreateObject("Monster");
    monster->SetActive(false);
    monster->transform().SetPosition({21, 0, 21});
    auto* body = monster->AddComponent<engine::MeshRenderer>();
    GameObject* sign = monster->CreateChild("Sign");
    auto* hide = monster->AddComponent<game::FogHideComponent>();
    hide->m_RenderersToHide.emplace_back(body);
    hide->m_ObjectsToHide.emplace_back(sign);
    monster->SetActive(true);

    // Frames of 0.1 s; the component starts at 0.1 s and checks at 1.1 s, 2.1 s ...
    w.Step(9, 0.1f);  // 0.9 s: no check yet
    EXPECT_TRUE(body->enabled());
    EXPECT_TRUE(sign->activeSelf());
    w.Step(3, 0.1f);  // 1.2 s, past the check at 1.1 s: in fog
    EXPECT_FALSE(body->enabled());
    EXPECT_FALSE(sign->activeSelf());

    eye->transform().SetPosition({21, 0, 21});
    w.Step(8, 0.1f);  // 2.0 s: the fog has lifted there, but the check is still to come
    EXPECT_FALSE(body->enabled());
    w.Step(3, 0.1f);
    EXPECT_TRUE(body->enabled());
    EXPECT_TRUE(sign->activeSelf());
}

TEST_P(FogHiding, EmptyListsMakeTheCheckAQueryOnlyAndWithoutAManagerNothingHides) {
    GameObject* coin = w.scene->CreateObject("Coin");
    auto* renderer = coin->AddComponent<engine::MeshRenderer>();
    auto* hide = coin->AddComponent<game::FogHideComponent>();
    w.Step(12, 0.1f);
    EXPECT_TRUE(renderer->enabled());  // no manager: nothing hidden
    FogWorld::Wake(w.NewManager());
    w.Step(12, 0.1f);
    hide->CheckIfInFog();
    EXPECT_TRUE(renderer->enabled());  // not listed, so never touched
}
