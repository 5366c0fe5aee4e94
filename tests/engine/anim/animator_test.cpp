/*
 * Drives an Animator through a Runtime in fixed steps and reads the outcome from the leg's pitch
 * and the animator's state time. Each test builds its own Runtime, scene and figure, and gets its
 * poses from clips with known angles, so time and angle can be checked against each other. Covered
 * are fades, events, blending, disabling, recording and copying. Pose checks need at least one
 * step after a request, since it is the step that poses the leg.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "tests/engine/anim/anim_test_world.h"

using namespace engine;
using namespace animtest;

namespace {

// Fifty steps make one second, so Run(5, kDt) covers 0.1 s and Run(25, kDt) covers 0.5 s.
constexpr float kDt = 0.02f;

// Idle holds the leg at 0 degrees; Kick sweeps it from 0 to 100 degrees over 1 s.
std::shared_ptr<AnimatorController> TwoStates() {
    auto c = std::make_shared<AnimatorController>();
    c->name = "TwoStates";
    // Idle stays first: tests that never call Play expect the animator to begin there.
    c->states.push_back(ClipState("Idle", LegClip("Still", 1, true, {{0, 0}, {1, 0}})));
    // At 100 degrees per second the pitch doubles as a clock: each step adds 2 degrees, and 20
    // degrees means 0.2 s into Kick.
    c->states.push_back(ClipState("Kick", LegClip("Sweep", 1, false, {{0, 0}, {1, 100}})));
    return c;
}

float LegPitch(const Figure& f) {
    return PitchOf(f.leg->transform().localRotation());
}

// Counts "Hit" events. The callback captures this object's address, so the count belongs to the
// very component that was added to the figure.
struct Hits : Component, AnimationEventReceiver {
    int count = 0;
    Hits() {
        AddAnimationEvent("Hit", [this] { ++count; });
    }
};

// Keeps log output off stderr during a test, as some tests provoke errors and warnings on purpose,
// and turns it back on afterwards.
class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }
};

}  // namespace

TEST_F(AnimatorTest, CrossFadeReachesTheTargetPoseAfterItsFixedTime) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    rt.Run(5, kDt);

    f.animator->CrossFadeInFixedTime("Kick", 0.2f);
    EXPECT_TRUE(f.animator->IsInTransition());
    for (int i = 0; i < 9; ++i) rt.Step(kDt);
    // 0.18 s in: Kick alone would stand at 18 degrees; the fade still holds some Idle.
    EXPECT_TRUE(f.animator->IsInTransition());
    // A linear fade would weigh Kick at 0.18 / 0.2 = 0.9 here and give about 16.2 degrees, between
    // the two bounds.
    EXPECT_LT(LegPitch(f), 17.0f);
    EXPECT_GT(LegPitch(f), 10.0f);

    rt.Step(kDt);  // 0.2 s: the target alone, started from its beginning
    EXPECT_FALSE(f.animator->IsInTransition());
    EXPECT_EQ(f.animator->GetCurrentStateName(), "Kick");
    EXPECT_NEAR(LegPitch(f), 20.0f, 0.01f);
    EXPECT_NEAR(f.animator->GetCurrentStateTime(), 0.2f, 1e-4f);
}

// A fade to the state already playing is ignored: the time moves on from 0.2 to 0.22 s, where a
// restart would show 0.02 s.
TEST_F(AnimatorTest, FadingToTheStatePlayingDoesNotRestartIt) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    f.animator->Play("Kick");
    rt.Run(10, kDt);
    ASSERT_NEAR(f.animator->GetCurrentStateTime(), 0.2f, 1e-4f);

    f.animator->CrossFadeInFixedTime("Kick", 0.2f);
    rt.Step(kDt);
    EXPECT_FALSE(f.animator->IsInTransition());
    EXPECT_NEAR(f.animator->GetCurrentStateTime(), 0.22f, 1e-4f);
    EXPECT_NEAR(LegPitch(f), 22.0f, 0.01f);
}

// Unlike a plain fade to the playing state, the detour through Idle makes the second request count
// as new. Kick stood at 0.5 s, yet after ten more steps it shows 20 degrees; without the restart
// it would show 70.
TEST_F(AnimatorTest, FadingAwayAndBackInOneFrameRestartsTheState) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    f.animator->Play("Kick");
    rt.Run(25, kDt);

    f.animator->CrossFadeInFixedTime("Idle", 0.2f);
    f.animator->CrossFadeInFixedTime("Kick", 0.2f);
    rt.Step(kDt);
    EXPECT_EQ(f.animator->GetCurrentStateName(), "Kick");
    EXPECT_NEAR(f.animator->GetCurrentStateTime(), kDt, 1e-5f);
    rt.Run(9, kDt);
    EXPECT_NEAR(LegPitch(f), 20.0f, 0.01f);
}

// In 3 s the looping clip passes its 0.5 s event at 0.5, 1.5 and 2.5 s, hence three hits. The clip
// that ends passes it once and then stays past it.
TEST_F(AnimatorTest, EventFiresOncePerLoopOrOnceForAClipThatEnds) {
    struct Case {
        bool loop;
        int expected;
    };
    for (const Case c : {Case{true, 3}, Case{false, 1}}) {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("T");
        auto clip = LegClip("Swing", 1, c.loop, {{0, 0}, {0.5f, 40}, {1, 0}});
        clip->events.push_back({0.5f, "Hit"});
        auto ctrl = std::make_shared<AnimatorController>();
        ctrl->name = "Events";
        ctrl->states.push_back(ClipState("Swing", clip));
        Figure f = MakeFigure(*s, ctrl);
        // The receiver sits on the same object as the Animator, and is added before the first step
        // so that no event is missed.
        Hits* hits = f.root->AddComponent<Hits>();

        rt.Run(150, kDt);  // 3 s
        EXPECT_EQ(hits->count, c.expected) << "loop " << c.loop;
    }
}

// The 0.5 s loop passes its event about four times in these 2 s, yet the warning must appear once
// and not on every pass. The text names 'Fig', the default name MakeFigure gives.
TEST_F(AnimatorTest, EventWithoutAReceiverWarnsOnce) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    auto clip = LegClip("Swing", 0.5f, true, {{0, 0}, {0.5f, 0}});
    clip->events.push_back({0.25f, "Hit"});
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "Events";
    ctrl->states.push_back(ClipState("Swing", clip));
    MakeFigure(*s, ctrl);
    rt.Run(100, kDt);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Animation event 'Hit' on 'Fig' has no receiver"), 1);
}

// Between thresholds 0 and 8 the weight of Run is speed / 8, so speed 2 gives 0.25 x 80 = 20
// degrees. Speed 12 lies above the last threshold and stays at 80.
TEST_F(AnimatorTest, BlendFollowsMoveSpeed) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "Move";
    ctrl->parameters.push_back({"MoveSpeed", 0});
    AnimatorState move;
    move.name = "Move";
    move.blendParameter = "MoveSpeed";
    // One key per clip holds the leg still, so the pitch depends on the blend weights alone and
    // not on how far the clips have played.
    move.motions.push_back({LegClip("Idle", 1, true, {{0, 0}}), 0});
    move.motions.push_back({LegClip("Run", 0.5f, true, {{0, 80}}), 8});
    ctrl->states.push_back(move);

    struct Case {
        float speed, pitch;
    };
    for (const Case c : {Case{0, 0}, Case{2, 20}, Case{4, 40}, Case{8, 80}, Case{12, 80}}) {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("T");
        Figure f = MakeFigure(*s, ctrl);
        f.animator->SetFloat("MoveSpeed", c.speed);
        rt.Run(3, kDt);
        EXPECT_FLOAT_EQ(f.animator->GetFloat("MoveSpeed"), c.speed);
        EXPECT_NEAR(LegPitch(f), c.pitch, 1.5f) << "MoveSpeed " << c.speed;
    }
}

// Clips of different length share one normalized time, so their strides match. At equal weights
// the cycle lasts (1 + 0.5) / 2 = 0.75 s, and 0.3 s is 0.4 of it. The angles are all zero because
// only time is checked.
TEST_F(AnimatorTest, BlendedClipsPlayInStep) {
    auto ctrl = std::make_shared<AnimatorController>();
    ctrl->name = "Move";
    ctrl->parameters.push_back({"MoveSpeed", 0});
    AnimatorState move;
    move.name = "Move";
    move.blendParameter = "MoveSpeed";
    move.motions.push_back({LegClip("Walk", 1, true, {{0, 0}, {1, 0}}), 0});
    move.motions.push_back({LegClip("Run", 0.5f, true, {{0, 0}, {0.5f, 0}}), 8});
    ctrl->states.push_back(move);
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, ctrl);
    f.animator->SetFloat("MoveSpeed", 4);  // halfway: a cycle lasts 0.75 s
    rt.Run(15, kDt);                       // 0.3 s
    EXPECT_NEAR(f.animator->GetCurrentStateNormalizedTime(), 0.3f / 0.75f, 1e-4f);
}

// Neither time nor pose moves while the animator is disabled, but requests are still accepted.
// Idle followed by Kick counts as leaving and coming back, so the first step after enabling finds
// Kick at one step and not at 0.22 s.
TEST_F(AnimatorTest, DisabledAnimatorHoldsItsPoseAndGoesOnWhenEnabled) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    f.animator->Play("Kick");
    rt.Run(10, kDt);
    const float held = LegPitch(f);

    f.animator->SetEnabled(false);
    rt.Run(20, kDt);
    EXPECT_FLOAT_EQ(LegPitch(f), held);
    f.animator->CrossFadeInFixedTime("Idle", 0.2f);  // stored, not shown while disabled
    rt.Run(5, kDt);
    EXPECT_FLOAT_EQ(LegPitch(f), held);

    f.animator->CrossFadeInFixedTime("Kick", 0.2f);
    f.animator->SetEnabled(true);
    rt.Step(kDt);
    EXPECT_EQ(f.animator->GetCurrentStateName(), "Kick");
    EXPECT_NEAR(f.animator->GetCurrentStateTime(), kDt, 1e-5f);
}

// Recording notes the state after each step, so ten steps span 0.02 to 0.2 s. During playback the
// pose comes from the time set by SetPlaybackTime, which the steps don't advance: at 0.1 s the leg
// shows 10 degrees throughout.
TEST_F(AnimatorTest, PlaybackShowsTheRecordingUntilStopped) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    f.animator->Play("Kick");
    f.animator->StartRecording(100);
    rt.Run(10, kDt);
    EXPECT_EQ(f.animator->recorderMode(), AnimatorRecorderMode::Record);
    EXPECT_NEAR(f.animator->recorderStartTime(), kDt, 1e-5f);
    EXPECT_NEAR(f.animator->recorderStopTime(), 0.2f, 1e-4f);

    f.animator->StartPlayback();
    f.animator->SetPlaybackTime(0.1f);
    rt.Run(5, kDt);
    EXPECT_NEAR(LegPitch(f), 10.0f, 0.01f);
    EXPECT_NEAR(f.animator->GetCurrentStateTime(), 0.2f, 1e-4f);  // live play waited

    f.animator->StopPlayback();
    EXPECT_EQ(f.animator->recorderMode(), AnimatorRecorderMode::Offline);
    // Live play resumes from the 0.2 s where it waited, so one step leads to 22 degrees.
    rt.Step(kDt);
    EXPECT_NEAR(LegPitch(f), 22.0f, 0.01f);
}

TEST_F(AnimatorTest, UnknownStateIsLoggedAndChangesNothing) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, TwoStates());
    f.animator->CrossFadeInFixedTime("Fly", 0.2f);
    // No step has run yet: the error is logged by the request itself, and the current state is
    // left as it was.
    EXPECT_EQ(log.Count(LogLevel::Error, "Animator on 'Fig': no state 'Fly'"), 1);
    EXPECT_EQ(f.animator->GetCurrentStateName(), "Idle");
    EXPECT_FALSE(f.animator->IsInTransition());
}

TEST_F(AnimatorTest, CopyOfAFigureFindsItsControllerByNameAndKeepsTheRestPose) {
    auto ctrl = TwoStates();
    ctrl->name = "CopyTest";
    // The copy looks its controller up by name, so the controller must be in the library before
    // Instantiate. The name differs from the other tests' controllers to avoid a mix-up there.
    AnimationLibrary::AddController(ctrl);
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Figure f = MakeFigure(*s, ctrl);
    f.animator->Play("Kick");
    rt.Run(25, kDt);  // the original stands mid-kick

    GameObject* copy = Instantiate(*f.root);
    auto* anim = copy->GetComponent<Animator>();
    ASSERT_NE(anim, nullptr);
    anim->Play("Kick");
    rt.Step(kDt);
    // One step of Kick is 2 degrees. Had the copy taken the original's 50 degrees as its rest pose
    // and turned on from it, this would be 52.
    EXPECT_NEAR(PitchOf(copy->Find("Hips/Leg")->transform().localRotation()), 2.0f, 0.01f);
}
