/*
 * Checks a hinged door as characters use it: its angle, limits, spring, freezing by the kinematic
 * switch, and being pushed open by a walking body. Each test builds the leaf with MakeDoor, pushes
 * it with an impulse or a Walker, and reads the hinge angle in degrees as the steps go by. An
 * impulse toward -Z at the free edge opens it to positive angles and one toward +Z to negative
 * ones, so tests that accept either side compare absolute values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_test_world.h"

using namespace physics_test;

namespace {

// Moves its kinematic body along +Z and back, as an agent walking into a door
// and away again.
struct Walker : Component {
    float speed = 1.5f;  // [m/s]
    float turnAt = 0;    // [s] of game time when it walks back
    float t = 0;
    void FixedUpdate() override {
        // Counts only time spent in fixed steps while enabled. The walker goes forward until
        // turnAt and then keeps going back until it is disabled; with the default of 0 it goes
        // back from the first step.
        t += Time::fixedDeltaTime();
        auto* rb = gameObject()->GetComponent<RigidBody>();
        const float dir = t < turnAt ? 1.0f : -1.0f;
        // A kinematic body has to be given its next position, 1.5 * 0.02 = 0.03 m further on. A
        // dynamic one gets a velocity, keeping its own Y part so that gravity still acts.
        if (rb->isKinematic())
            rb->MovePosition(rb->position() + Vec3(0, 0, dir * speed * Time::fixedDeltaTime()));
        else
            rb->SetVelocity({0, rb->velocity().y, dir * speed});
    }
};

class DoorSwing : public World {};

}  // namespace

TEST_F(DoorSwing, HingeAngleFollowsRotationAboutItsAxis) {
    Door door = MakeDoor(*scene, {0, 0, 0});
    door.hinge->SetUseSpring(false);
    Steps(1);
    EXPECT_NEAR(door.hinge->angle(), 0, 1e-3f);
    // A kick at the free edge toward -Z turns it by a positive angle about +Y.
    door.rb->AddForceAtPosition({0, 0, -5}, {1, 1, 0}, ForceMode::Impulse);
    Steps(10);  // 5 N·s over 3.3 kg·m² about the edge: about 17 degrees in 0.2 s
    EXPECT_GT(door.hinge->angle(), 12);
    EXPECT_LT(door.hinge->angle(), 19);
    // The kick starts the leaf at 5 / 3.3 = 1.5 rad/s, about 86 degrees a second, and angular drag
    // takes off only a little in 0.2 s.
    EXPECT_GT(door.hinge->velocity(), 50);
    // The leaf turns about its left edge, which stays put.
    const Vec3 edge = door.go->transform().TransformPoint({-0.5f, 0, 0});
    EXPECT_NEAR(edge.x, 0, 1e-2f);
    EXPECT_NEAR(edge.z, 0, 1e-2f);
}

TEST_F(DoorSwing, LimitsStopTheSwing) {
    Door door = MakeDoor(*scene, {0, 0, 0});
    door.hinge->SetUseSpring(false);
    door.hinge->SetLimits({-30, 30});
    // Four times the kick of the angle test, so the leaf would pass 30 degrees within about 0.1 s.
    // The spring is off and cannot pull it back, which leaves the limit as the thing that stops
    // it.
    door.rb->AddForceAtPosition({0, 0, -20}, {1, 1, 0}, ForceMode::Impulse);
    Steps(50);
    EXPECT_LT(door.hinge->angle(), 33);
    EXPECT_GT(door.hinge->angle(), 20);
}

TEST_F(DoorSwing, KinematicSwitchFreezesTheDoorAndFreeingItLetsItSwingClosed) {
    Door door = MakeDoor(*scene, {0, 0, 0});
    door.rb->AddForceAtPosition({0, 0, 15}, {1, 1, 0}, ForceMode::Impulse);
    float widest = 0;
    for (int i = 0; i < 50 && widest > -30; ++i) {
        Steps(1);
        // A push toward +Z opens to negative angles, so the widest swing is the minimum. The loop
        // ends once it passes -30, while the leaf is still well open.
        widest = std::min(widest, door.hinge->angle());
    }
    ASSERT_LT(widest, -30);

    door.rb->SetIsKinematic(true);
    const float held = door.hinge->angle();
    const Vec3 pose = door.go->transform().eulerAngles();
    door.rb->AddForce({0, 0, 500}, ForceMode::Impulse);
    GameObject* ball =
        Ball(*scene, "Ball", door.go->transform().TransformPoint({0.3f, 0, -1}), 0.3f);
    // Position and velocity are given in the leaf's own frame, so the ball starts 1 m off its face
    // and flies straight at it however far it has opened.
    Body(ball, 30, false)->SetVelocity(door.go->transform().TransformDirection({0, 0, 4}));
    Steps(100);
    EXPECT_NEAR(door.hinge->angle(), held, 1e-3f) << "springs, impulses and bodies cannot move it";
    EXPECT_NEAR(door.go->transform().eulerAngles().y, pose.y, 1e-3f);

    door.rb->SetIsKinematic(false);
    Steps(250);  // 5 s
    EXPECT_LT(std::abs(door.hinge->angle()), 4) << "the spring brought it back";
}

struct Pusher {
    const char* name;
    bool kinematic;
};

class DoorPush : public DoorSwing, public ::testing::WithParamInterface<Pusher> {};

TEST_P(DoorPush, ABodyWalkingIntoTheDoorSwingsItOpenAndItsSpringBringsItBack) {
    Box(*scene, "Ground", {0, -0.5f, 0}, {20, 1, 20}, "Ground");
    // Raised 1 cm so that the leaf does not rub on the ground, which would hold it against the
    // spring.
    Door door = MakeDoor(*scene, {0, 0.01f, 0});
    GameObject* walker = scene->CreateObject("Walker");
    // At x = 0.7 the walker meets the leaf between the hinge at 0 and the free edge at 1, where a
    // push has a long lever arm.
    walker->transform().SetPosition({0.7f, 1.0f, -1.5f});
    auto* capsule = walker->AddComponent<CapsuleCollider>();
    capsule->SetRadius(0.3f);
    capsule->SetHeight(1.8f);
    RigidBody* rb = Body(walker, 70);
    rb->SetIsKinematic(GetParam().kinematic);
    rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto* w = walker->AddComponent<Walker>();
    w->turnAt = 1.6f;  // walks 2.4 m: 1.2 m into the door's swing

    float widest = 0;
    // 3.2 s covers 1.6 s forward and 1.6 s back, so the walker ends near its start, out of reach
    // of the 1 m leaf.
    for (int i = 0; i < 160; ++i) {
        Steps(1);
        widest = std::max(widest, std::abs(door.hinge->angle()));
    }
    EXPECT_GT(widest, 4) << "the door swung open";
    // Disabling the walker stops a kinematic body, but a dynamic one would coast on with its last
    // velocity, so that is cleared too.
    walker->GetComponent<Walker>()->SetEnabled(false);
    if (!rb->isKinematic()) rb->SetVelocity({0, 0, 0});
    Steps(250);
    EXPECT_LT(std::abs(door.hinge->angle()), 4) << "and swung back";
}

INSTANTIATE_TEST_SUITE_P(Pushers, DoorPush,
                         ::testing::Values(Pusher{"KinematicAgent", true},
                                           Pusher{"DynamicCharacter", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorSwing, AWeakSpringBringsTheDoorAllTheWayBackWithoutFallingAsleepAjar) {
    // A heavy, heavily damped leaf creeps the last degrees slower than the
    // physics' sleeping threshold.
    Door door = MakeDoor(*scene, {0, 0, 0});
    door.rb->SetMass(40);
    door.rb->SetAngularDrag(5);
    door.hinge->SetSpring({6, 40, 0});
    door.rb->AddForceAtPosition({0, 0, -40}, {1, 1, 0}, ForceMode::Impulse);
    Steps(50);
    // Makes sure the leaf really opened; otherwise the final check would pass on a door that never
    // moved.
    ASSERT_GT(std::abs(door.hinge->angle()), 5);
    Steps(3000);  // 60 s
    // Tighter than the 4 degrees the other tests allow, so a leaf that went to sleep slightly ajar
    // is caught.
    EXPECT_LT(std::abs(door.hinge->angle()), 1.5f);
}
