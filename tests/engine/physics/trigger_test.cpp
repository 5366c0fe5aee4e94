/*
 * Checks the enter, stay and leave reports of trigger volumes. The fixture owns one list of
 * strings, and the TriggerLog components on the volume and on the balls all write to it, as tag,
 * kind and the other object's name joined by dots. Tests build their objects, run fixed steps of
 * 0.02 s and then count entries or look at their order. Since the components only point at the
 * list, TearDown has to cut them off before the scene goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "physics_test_world.h"

using namespace physics_test;

namespace {

// Compares whole entries, so counting "volume.Enter.a" does not pick up an entry about another
// object whose name begins with a.
int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

// A handler that fails on each enter; the test finds its message again in the engine's log.
struct Thrower : Component {
    void OnTriggerEnter(Collider&) override { throw std::runtime_error("handler failed"); }
};

class TriggerVolume : public World {
  protected:
    // Tearing the scene down reports leaves too; the log is gone by then.
    void TearDown() override {
        for (TriggerLog* l : FindObjectsOfType<TriggerLog>(true)) l->log = nullptr;
        World::TearDown();
    }
    // A 2 m trigger cube at the origin with a log on it.
    GameObject* MakeVolume() {
        GameObject* v = Box(*scene, "Volume", {0, 0, 0}, {2, 2, 2}, "Default", true);
        auto* l = v->AddComponent<TriggerLog>();
        l->log = &log;
        l->tag = "volume";
        return v;
    }
    // A floating ball with a log of its own.
    GameObject* MakeBall(const std::string& name, const Vec3& pos) {
        // The name serves as object name and as log tag, so one contact reads "volume.Enter.ball"
        // on the volume's side and "ball.Enter.Volume" on the ball's.
        GameObject* b = Ball(*scene, name, pos, 0.25f);
        Body(b, 1, false);
        auto* l = b->AddComponent<TriggerLog>();
        l->log = &log;
        l->tag = name;
        return b;
    }
    // Shared by the logs of all objects in a test, so the order of entries also shows which object
    // was told first.
    std::vector<std::string> log;
};

}  // namespace

TEST_F(TriggerVolume, BodyPassingThroughReportsEnterThenStaysThenLeaveToBothObjects) {
    MakeVolume();
    GameObject* ball = MakeBall("ball", {-3, 0, 0});
    // With its radius of 0.25 the ball first touches the cube at x = -1.25, after 1.75 m or 0.35
    // s, and is clear of it at x = 1.25, after 0.85 s. Both fall well inside the 60 steps.
    ball->GetComponent<RigidBody>()->SetVelocity({5, 0, 0});
    Steps(60);  // 1.2 s: it crosses the 2.5 m span of overlap in 0.5 s

    std::vector<std::string> seen;
    // rfind with position 0 can match only at the start, so this keeps the entries the volume
    // wrote.
    for (auto& e : log)
        if (e.rfind("volume.", 0) == 0) seen.push_back(e);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "volume.Enter.ball");
    EXPECT_EQ(seen.back(), "volume.Exit.ball");
    EXPECT_EQ(Count(seen, "volume.Enter.ball"), 1);
    EXPECT_EQ(Count(seen, "volume.Exit.ball"), 1);
    // 2.5 m at 5 m/s is 25 steps of overlap: one enter and about 24 stays.
    EXPECT_NEAR(Count(seen, "volume.Stay.ball"), 24, 2);
    // The ball's own components hear of the volume in the same order, each
    // right after the volume's.
    for (size_t i = 0; i + 1 < log.size(); i += 2) {
        ASSERT_EQ(log[i].rfind("volume.", 0), 0u) << log[i];
        // Cuts out the word between the first two dots: in "volume.Enter.ball" the next dot after
        // position 7 is at 12, which leaves the 5 letters of "Enter".
        const std::string kind = log[i].substr(7, log[i].find('.', 7) - 7);
        EXPECT_EQ(log[i + 1], "ball." + kind + ".Volume");
    }
}

TEST_F(TriggerVolume, EachColliderInsideStaysOncePerPhysicsStep) {
    MakeVolume();
    MakeBall("a", {0.3f, 0, 0});
    MakeBall("b", {-0.3f, 0, 0});
    Steps(2);
    // The enters came in the two steps before and are dropped here, so the counts below cover the
    // one long frame alone.
    log.clear();
    // A report made once a frame instead of once a step would give 1 here, not 3.
    rt.Step(0.06f);  // three fixed steps in one frame
    EXPECT_EQ(Count(log, "volume.Stay.a"), 3);
    EXPECT_EQ(Count(log, "volume.Stay.b"), 3);
    EXPECT_EQ(Count(log, "volume.Enter.a") + Count(log, "volume.Exit.a"), 0);
}

enum class Removal { Destroy, DisableCollider, DeactivateObject };

// Runs the same test for the three ways of taking a collider away, on the fixture with the volume
// and the log.
class TriggerRemoval : public TriggerVolume, public ::testing::WithParamInterface<Removal> {};

TEST_P(TriggerRemoval, ColliderTakenAwayInsideTheVolumeReportsLeaveOnce) {
    MakeVolume();
    GameObject* ball = MakeBall("ball", {0, 0, 0});
    Steps(3);
    ASSERT_EQ(Count(log, "volume.Enter.ball"), 1);
    // Of the three steps the first reports the enter and the other two a stay.
    ASSERT_EQ(Count(log, "volume.Stay.ball"), 2);

    // Destroying waits for the end of the frame, after that frame's step.
    const int staysBefore = GetParam() == Removal::Destroy ? 3 : 2;
    switch (GetParam()) {
        case Removal::Destroy:
            // The ball lives through the first of the five steps below, which adds one stay to the
            // two already counted.
            Destroy(ball);
            break;
        case Removal::DisableCollider:
            ball->GetComponent<SphereCollider>()->SetEnabled(false);
            break;
        case Removal::DeactivateObject:
            ball->SetActive(false);
            break;
    }
    // More steps than the leave needs, so that a second leave or a late stay would show in the
    // counts.
    Steps(5);
    EXPECT_EQ(Count(log, "volume.Exit.ball"), 1);
    EXPECT_EQ(Count(log, "ball.Exit.Volume"), 1);
    EXPECT_EQ(Count(log, "volume.Stay.ball"), staysBefore) << "no stays after it left";
    // The volume is told first and the ball second, so the ball's leave closes the log.
    EXPECT_EQ(log.back(), "ball.Exit.Volume");
}

INSTANTIATE_TEST_SUITE_P(Removals, TriggerRemoval,
                         ::testing::Values(Removal::Destroy, Removal::DisableCollider,
                                           Removal::DeactivateObject));

TEST_F(TriggerVolume, ReEnabledColliderEntersAgain) {
    MakeVolume();
    GameObject* ball = MakeBall("ball", {0, 0, 0});
    Steps(2);
    auto* c = ball->GetComponent<SphereCollider>();
    c->SetEnabled(false);
    Steps(1);
    c->SetEnabled(true);
    Steps(1);
    // One enter from the opening steps and one after the collider is back on. The ball itself
    // never moved, so switching the collider is enough to begin a new visit.
    EXPECT_EQ(Count(log, "volume.Enter.ball"), 2);
    EXPECT_EQ(Count(log, "volume.Exit.ball"), 1);
}

TEST_F(TriggerVolume, StaticGeometryIsIgnoredUntilItMoves) {
    MakeVolume();
    // The wall covers x from 0.4 to 0.6, fully between the volume's faces at -1 and 1, and has no
    // body.
    GameObject* wall = Box(*scene, "Wall", {0.5f, 0, 0}, {0.2f, 3, 3});
    Steps(3);
    EXPECT_TRUE(log.empty()) << "level geometry resting in a volume is not reported";
    // A static collider moved by its transform (an agent without a body) is.
    wall->transform().SetPosition({0.6f, 0, 0});
    Steps(2);
    // The move of 0.1 m began and ended inside the volume, so the enter comes from the wall having
    // moved, not from crossing the border.
    EXPECT_EQ(Count(log, "volume.Enter.Wall"), 1);
    wall->transform().SetPosition({10, 0, 0});
    Steps(2);
    EXPECT_EQ(Count(log, "volume.Exit.Wall"), 1);
}

TEST_F(TriggerVolume, ExceptionInAHandlerIsLoggedAndTheOtherHandlersStillRun) {
    GameObject* volume = MakeVolume();
    volume->AddComponent<Thrower>();
    MakeBall("ball", {0, 0, 0});
    // Has to exist before the step, because the handler throws during it.
    LogCapture capture;
    Steps(1);
    EXPECT_EQ(capture.Count(LogLevel::Error, "handler failed"), 1);
    // This log sits on the same object as the Thrower, and the next one on the ball: neither may
    // lose its enter to the exception.
    EXPECT_EQ(Count(log, "volume.Enter.ball"), 1);
    EXPECT_EQ(Count(log, "ball.Enter.Volume"), 1);
}

TEST_F(TriggerVolume, IgnoredLayerPairsDoNotReport) {
    GameObject* v = MakeVolume();
    v->SetLayer(Layers::NameToLayer("Zorelle"));
    GameObject* ball = MakeBall("ball", {0, 0, 0});
    ball->SetLayer(Layers::NameToLayer("Hand"));
    Physics::IgnoreLayerCollision(Layers::NameToLayer("Zorelle"), Layers::NameToLayer("Hand"));
    Steps(3);
    EXPECT_TRUE(log.empty());
    // Passing false lifts the ban again. The ball has rested inside all along, so the next step
    // has to find the pair without any movement.
    Physics::IgnoreLayerCollision(Layers::NameToLayer("Zorelle"), Layers::NameToLayer("Hand"),
                                  false);
    Steps(1);
    EXPECT_EQ(Count(log, "volume.Enter.ball"), 1);
}

TEST_F(TriggerVolume, BodyAsleepInsideKeepsStayingAndNewVolumesStillSeeIt) {
    Box(*scene, "Ground", {0, -1.5f, 0}, {10, 1, 10}, "Ground");
    MakeVolume();
    // The ground's top is at -1.5 + 0.5 = -1 and so is the crate's underside, so the crate starts
    // at rest on it and can fall asleep inside the volume.
    GameObject* crate = Box(*scene, "crate", {0, -0.5f, 0}, {1, 1, 1});
    RigidBody* rb = Body(crate, 5);
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    log.clear();
    Steps(3);
    EXPECT_EQ(Count(log, "volume.Stay.crate"), 3);

    // The layer change must not look like a visit ending: the test expects no leave below, and
    // stays that run on from 3 to 5.
    scene->Find("Volume")->SetLayer(Layers::NameToLayer("Block"));  // re-pairs the volume
    GameObject* late = Box(*scene, "Late", {0, -0.5f, 0}, {3, 3, 3}, "Default", true);
    auto* l = late->AddComponent<TriggerLog>();
    l->log = &log;
    l->tag = "late";
    // The late volume gets its enter in the first step and its stay in the second, while the crate
    // sleeps on.
    Steps(2);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_EQ(Count(log, "volume.Exit.crate"), 0);
    EXPECT_EQ(Count(log, "volume.Stay.crate"), 5);
    EXPECT_EQ(Count(log, "late.Enter.crate"), 1);
    EXPECT_EQ(Count(log, "late.Stay.crate"), 1);
}
