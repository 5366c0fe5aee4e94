// Agents and the swinging doors of the physics module: a free door is pushed
// open by the agent walking through it, a jammed one (kinematic, with its
// obstacle carving) keeps it out.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/nav/nav_test_world.h"

namespace {

using namespace engine;

// Each test gets a fresh fixture: a scene of two rooms, a door leaf hung in the doorway between
// them and an agent in room A. The door starts out free, with a dynamic body and its obstacle off.
// The jam test flips both of these and later flips them back.
class NavDoor : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetStderr(false);
        // Comes before BuildScene and the door, which both look up layers by name.
        ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        scene = SceneManager::CreateScene("T");
        navtest::BuildScene(*scene, navtest::TwoRoomsAndAClosedRoomLayout());
        scene->CreateObject("Navigation")->AddComponent<NavMeshSurface>();

        // The leaf fills the doorway (z 4..6) and swings about its edge at z = 4.
        leaf = scene->CreateObject("Door");
        leaf->SetLayer(Layers::NameToLayer("Block"));
        leaf->transform().SetPosition(navtest::DoorwayAB() + Vec3(0, 1, 0));
        // Spans z 4.05 to 5.95, so the leaf hangs 5 cm clear of both jambs and does not rub on the
        // walls.
        leaf->AddComponent<BoxCollider>()->SetSize({0.1f, 2, 1.9f});
        body = leaf->AddComponent<RigidBody>();
        body->SetMass(10);
        body->SetUseGravity(false);
        body->SetAngularDrag(0.5f);
        hinge = leaf->AddComponent<HingeJoint>();
        // In the leaf's own space: its centre is at z = 5, so -1 puts the hinge line on the jamb
        // at z = 4.
        hinge->SetAnchor({0, 0, -1});
        hinge->SetAxis({0, 1, 0});
        hinge->SetUseLimits(true);
        hinge->SetLimits({-100, 100});
        hinge->SetUseSpring(true);
        hinge->SetSpring({40, 8, 0});
        jam = leaf->AddComponent<NavMeshObstacle>();
        // The full 2 m, wider than the collider, so that once enabled it closes the doorway from
        // jamb to jamb.
        jam->SetSize({0.1f, 2, 2});
        jam->SetEnabled(false);

        GameObject* o = scene->CreateObject("Monster");
        o->transform().SetPosition({4, 0, 5});
        auto* capsule = o->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.35f);
        capsule->SetHeight(1.8f);
        capsule->SetCenter({0, 0.9f, 0});
        auto* rb = o->AddComponent<RigidBody>();
        rb->SetUseGravity(false);
        // The agent moves this body. Being kinematic, it pushes the dynamic leaf without being
        // pushed back.
        rb->SetIsKinematic(true);
        agent = o->AddComponent<NavMeshAgent>();
        agent->SetRadius(0.4f);
        agent->SetSpeed(2);
    }
    void TearDown() override { Log::SetStderr(true); }

    Runtime rt;
    Scene* scene = nullptr;
    GameObject* leaf = nullptr;
    RigidBody* body = nullptr;
    HingeJoint* hinge = nullptr;
    NavMeshObstacle* jam = nullptr;
    NavMeshAgent* agent = nullptr;
};

TEST_F(NavDoor, AgentPushesAFreeDoorOpenAndWalksThrough) {
    ASSERT_TRUE(agent->SetDestination(navtest::RoomBCenter()));
    float widest = 0;
    // 10 s of play. The 11 m from x = 4 to x = 15 take 5.5 s at speed 2, which leaves time for
    // pushing the door.
    for (int i = 0; i < 500; ++i) {
        rt.Step(0.02f);
        // Kept as a maximum over all steps because the leaf may have swung back by the end; either
        // direction counts.
        widest = std::max(widest, std::abs(hinge->angle()));
    }
    EXPECT_GT(widest, 30.0f) << "the door should swing open";
    EXPECT_LT(glm::distance(agent->transform().position(), navtest::RoomBCenter()), 0.5f);
}

TEST_F(NavDoor, JammedDoorKeepsTheAgentOutUntilItIsFreed) {
    body->SetIsKinematic(true);
    jam->SetEnabled(true);
    ASSERT_TRUE(agent->SetDestination(navtest::RoomBCenter()));
    float farthest = 0;
    for (int i = 0; i < 300; ++i) {
        rt.Step(0.02f);
        farthest = std::max(farthest, agent->transform().position().x);
    }
    // The 6 s above would have carried the agent well past the doorway at x = 10 had it been open.
    EXPECT_LT(farthest, 9.5f);
    EXPECT_NEAR(hinge->angle(), 0, 0.5f);

    jam->SetEnabled(false);
    body->SetIsKinematic(false);
    // No new SetDestination: the agent has to go on to the target it was given while the door was
    // jammed.
    for (int i = 0; i < 500; ++i) rt.Step(0.02f);
    EXPECT_LT(glm::distance(agent->transform().position(), navtest::RoomBCenter()), 0.5f);
}

}  // namespace
