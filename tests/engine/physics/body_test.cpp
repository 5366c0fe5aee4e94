/*
 * Checks how rigid bodies move: falling, resting, forces, drag, kinematic pushing, constraints,
 * teleporting and interpolation. Most tests use the World fixture, place shapes with Box or Ball,
 * attach a body with Body, then advance in steps of 0.02 s and compare transforms and velocities
 * with hand-worked values. Gravity is switched off where it would disturb the sum. The determinism
 * test builds its own runtime twice through RunPile and compares the two results exactly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_world.h"

using namespace physics_test;

// The per-step sum gives a drop of 9.81 * 0.51 = 5.003 m, against 4.905 m from the continuous
// formula, so the 1 mm tolerance tells the two apart.
TEST_F(World, DynamicBodyFallsUnderGravityAndDrivesItsTransform) {
    GameObject* ball = Ball(*scene, "Ball", {0, 10, 0}, 0.5f);
    Body(ball);
    Steps(50);  // 1 s
    // Bullet integrates semi-implicitly: the drop is g * dt² * n(n+1)/2.
    EXPECT_NEAR(ball->transform().position().y, 10 - 9.81f * 0.0004f * 1275, 1e-3f);
    EXPECT_NEAR(ball->GetComponent<RigidBody>()->velocity().y, -9.81f, 1e-2f);
}

TEST_F(World, BodyComesToRestOnTheGroundAndSleeps) {
    // The ground's centre lies half its height below zero, which puts its top at y = 0; the 1 m
    // crate therefore rests with its centre at 0.5.
    Box(*scene, "Ground", {0, -0.5f, 0}, {20, 1, 20}, "Ground");
    GameObject* crate = Box(*scene, "Crate", {0, 2, 0}, {1, 1, 1});
    RigidBody* rb = Body(crate, 5);
    // The 1.5 m fall takes about 0.55 s; the rest of the 4 s is for the crate to settle and fall
    // asleep.
    Steps(200);
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.03f);
    EXPECT_TRUE(rb->IsSleeping());
}

TEST_F(World, ForceModesChangeVelocityAsTheyShould) {
    GameObject* o = Ball(*scene, "Ball", {0, 0, 0}, 0.5f);
    // With a mass of 2 the modes give different results: the impulse of 4 adds 4 / 2 = 2 m/s,
    // while a velocity change of 3 adds 3 whatever the mass.
    RigidBody* rb = Body(o, 2, false);
    rb->AddForce({4, 0, 0}, ForceMode::Impulse);
    EXPECT_NEAR(rb->velocity().x, 2, 1e-5f) << "an impulse acts at once";
    rb->AddForce({0, 3, 0}, ForceMode::VelocityChange);
    EXPECT_NEAR(rb->velocity().y, 3, 1e-5f);
    rb->AddForce({0, 0, 100}, ForceMode::Force);
    EXPECT_NEAR(rb->velocity().z, 0, 1e-5f) << "a force waits for the step";
    Steps(1);
    EXPECT_NEAR(rb->velocity().z, 100 / 2.0f * 0.02f, 1e-4f);
    Steps(1);
    EXPECT_NEAR(rb->velocity().z, 1, 1e-4f) << "and lasts one step";
}

TEST_F(World, DragSlowsABodyExponentially) {
    GameObject* o = Ball(*scene, "Ball", {0, 0, 0}, 0.5f);
    RigidBody* rb = Body(o, 1, false);
    rb->SetDrag(1);
    rb->SetVelocity({10, 0, 0});
    Steps(50);
    // Drag 1 over 1 s leaves 10 / e = 3.68 m/s. Damping applied step by step, 10 * 0.98^50 = 3.64,
    // also lies within the tolerance.
    EXPECT_NEAR(rb->velocity().x, 10 * std::exp(-1.0f), 0.05f);
}

TEST_F(World, KinematicBodyIgnoresForcesAndPushesDynamicOnes) {
    Box(*scene, "Ground", {0, -0.5f, 0}, {40, 1, 40}, "Ground");
    GameObject* crate = Box(*scene, "Crate", {2, 0.5f, 0}, {1, 1, 1});
    Body(crate, 5);
    GameObject* pusher = Box(*scene, "Pusher", {0, 0.75f, 0}, {1, 1.5f, 1});
    RigidBody* kin = Body(pusher, 80);
    kin->SetIsKinematic(true);
    kin->AddForce({0, 1000, 0}, ForceMode::Impulse);
    Steps(10);
    EXPECT_NEAR(pusher->transform().position().y, 0.75f, 1e-5f)
        << "neither forces nor gravity move it";
    for (int i = 0; i < 100; ++i) {  // 2 m/s along +X for 2 s
        // A kinematic body follows its transform, so the script moves it by 0.04 m before each
        // step and the solver pushes whatever stands in the way.
        pusher->transform().SetPosition({0.04f * static_cast<float>(i + 1), 0.75f, 0});
        Steps(1);
    }
    // The pusher ends at x = 4 with its front face at 4.5, so a crate 1 m wide should be centred
    // near 5 or beyond; 4.8 allows for some overlap at the contact.
    EXPECT_GT(crate->transform().position().x, 4.8f) << "the crate was pushed ahead of it";
    EXPECT_NEAR(pusher->transform().position().x, 4.0f, 1e-5f);
}

TEST_F(World, FrozenRotationAxesKeepACharacterUpright) {
    Box(*scene, "Ground", {0, -0.5f, 0}, {40, 1, 40}, "Ground");
    GameObject* hero = scene->CreateObject("Hero");
    hero->transform().SetPosition({0, 1, 0});
    hero->AddComponent<CapsuleCollider>()->SetHeight(2);
    RigidBody* rb = Body(hero, 70);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotationX |
                       RigidbodyConstraints::FreezeRotationZ);
    // The push lands 0.9 m above the capsule's centre, so its torque acts about X and Z, exactly
    // the two frozen axes. The body may slide, at about 300 / 70 = 4.3 m/s along each axis, but
    // must not tip.
    rb->AddForceAtPosition({300, 0, 300}, {0, 1.9f, 0}, ForceMode::Impulse);
    Steps(60);
    const Vec3 up = hero->transform().up();
    EXPECT_NEAR(up.y, 1, 1e-4f);
    EXPECT_GT(glm::length(Vec3(hero->transform().position().x, 0, hero->transform().position().z)),
              1.0f);
}

TEST_F(World, MoveRotationTurnsTheBodyAtTheNextStep) {
    GameObject* o = Box(*scene, "Hero", {0, 0, 0}, {1, 1, 1});
    RigidBody* rb = Body(o, 1, false);
    Steps(1);
    const Quat turn = math::Euler({0, 90, 0});
    rb->MoveRotation(turn);
    // Quat takes w first, so this is the identity rotation: the request is held and the transform
    // still reads unturned.
    EXPECT_NEAR(math::Angle(o->transform().rotation(), Quat(1, 0, 0, 0)), 0, 1e-3f)
        << "not before the step";
    Steps(1);
    EXPECT_NEAR(math::Angle(o->transform().rotation(), turn), 0, 0.1f);
    EXPECT_NEAR(math::Angle(rb->rotation(), turn), 0, 0.1f);
}

TEST_F(World, SettingTheTransformTeleportsADynamicBodyAndKeepsItsVelocity) {
    GameObject* o = Ball(*scene, "Ball", {0, 0, 0}, 0.5f);
    RigidBody* rb = Body(o, 1, false);
    rb->SetVelocity({1, 0, 0});
    Steps(5);
    o->transform().SetPosition({50, 0, 0});
    Steps(1);
    // The 0.1 m travelled before the teleport is dropped; the next step then adds 1 m/s * 0.02 s
    // to the new position.
    EXPECT_NEAR(o->transform().position().x, 50.02f, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
}

TEST_F(World, InterpolatedBodyIsDrawnBetweenItsStepPoses) {
    GameObject* o = Ball(*scene, "Ball", {0, 0, 0}, 0.5f);
    RigidBody* rb = Body(o, 1, false);
    rb->SetInterpolate(true);
    rb->SetVelocity({1, 0, 0});
    Steps(3);        // poses at x = 0.04 and 0.06 after the last two steps
    rt.Step(0.01f);  // no step this frame: half way
    // The drawn x is the previous pose plus the leftover share of a step: 0.04 + 0.02 * (0.01 /
    // 0.02) = 0.05. The drawn transform thus trails the body by up to one step.
    EXPECT_NEAR(o->transform().position().x, 0.05f, 1e-4f);
    EXPECT_NEAR(rb->position().x, 0.06f, 1e-4f) << "the body itself stays exact";
    rt.Step(0.01f);  // one step: x = 0.08, blended from 0.06 with nothing left over
    EXPECT_NEAR(o->transform().position().x, 0.06f, 1e-4f);
}

namespace {

// Crates tumbling down onto a floor against a hinged door pushed by a ball.
std::vector<Vec3> RunPile() {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("Pile");
    Box(*s, "Ground", {0, -0.5f, 0}, {20, 1, 20}, "Ground");
    MakeDoor(*s, {0, 0, 3});
    std::vector<GameObject*> crates;
    for (int i = 0; i < 12; ++i) {
        GameObject* c = Box(*s, "Crate" + std::to_string(i),
                            {0.3f * static_cast<float>(i % 3), 1 + 1.1f * static_cast<float>(i),
                             0.2f * static_cast<float>(i % 2)},
                            {0.8f, 0.8f, 0.8f});
        Body(c, 3);
        crates.push_back(c);
    }
    GameObject* ball = Ball(*s, "Ball", {0.7f, 1, -2}, 0.4f);
    Body(ball, 20)->SetVelocity({0, 0, 6});
    for (int i = 0; i < 150; ++i) rt.Step(0.02f);
    std::vector<Vec3> out;
    for (GameObject* c : crates) out.push_back(c->transform().position());
    out.push_back(ball->transform().position());
    out.push_back(s->Find("Door")->transform().eulerAngles());
    return out;
}

}  // namespace

TEST(PhysicsDeterminism, SameSetupRunsToTheSamePositions) {
    Log::SetStderr(false);
    // This test does not use the World fixture, so it loads the layer table itself before Box and
    // Ball look up layer names.
    ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
    const std::vector<Vec3> first = RunPile();
    const std::vector<Vec3> second = RunPile();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        // Compared without a tolerance: the same setup must give the same bits, and even a
        // different order of contacts could show up here.
        EXPECT_EQ(first[i].x, second[i].x) << i;
        EXPECT_EQ(first[i].y, second[i].y) << i;
        EXPECT_EQ(first[i].z, second[i].z) << i;
    }
    // Index 11 is the top crate, which starts at y = 1 + 1.1 * 11 = 13.1. This keeps the test from
    // passing on two runs in which nothing moved.
    EXPECT_LT(first[11].y, 8) << "the pile has fallen";
    Log::SetStderr(true);
}
