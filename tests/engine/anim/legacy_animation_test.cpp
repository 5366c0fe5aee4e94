/*
 * Checks how an animation component turns its object over simulated time. Each test puts a
 * one-track full turn about Y on a new object, advances the runtime in fixed 0.02 s steps and
 * reads the local yaw back, so a step count times 0.02 gives the clip time behind each expected
 * angle.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"
#include "engine/anim/legacy_animation.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// A full turn about Y in `length` seconds, on the object itself.
std::shared_ptr<AnimationClip> Spin(float length, bool loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = "Spin";
    c->length = length;
    c->loop = loop;
    c->interpolation = Interpolation::Linear;
    BoneTrack tr;
    // Keys lie 90 degrees apart, under half a turn, so blending between neighbours has one clear
    // direction. The last key, 360, is the same pose as the first, which lets a loop join without
    // a jump.
    for (int i = 0; i <= 4; ++i) {
        tr.rotationTimes.push_back(length * static_cast<float>(i) / 4);
        tr.rotations.push_back(math::Euler({0, 90.0f * static_cast<float>(i), 0}));
    }
    c->tracks.push_back(tr);
    c->Finish();
    return c;
}

float Yaw(GameObject* o) {
    return o->transform().localEulerAngles().y;
}

}  // namespace

TEST(LegacyAnimation, SpinsFromTheRestPoseAndHoldsWhenSwitchedOff) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* coin = s->CreateObject("Coin");
    coin->transform().SetLocalEulerAngles({0, 10, 0});
    auto* anim = coin->AddComponent<LegacyAnimation>();
    anim->SetClip(Spin(2, true));
    EXPECT_FALSE(anim->isPlaying());
    rt.Step(kDt);
    EXPECT_TRUE(anim->isPlaying());  // plays by itself from its first frame

    // With the single step above this makes 25 steps.
    rt.Run(24, kDt);  // 0.5 s: a quarter turn past the rest yaw
    EXPECT_NEAR(Yaw(coin), 100.0f, 0.05f);

    anim->SetEnabled(false);
    rt.Run(25, kDt);
    EXPECT_NEAR(Yaw(coin), 100.0f, 0.05f);
    anim->SetEnabled(true);
    // The 25 steps spent disabled add nothing: the clip resumes at 0.5 s and reaches 1 s, so 10 +
    // 180 = 190.
    rt.Run(25, kDt);
    EXPECT_NEAR(Yaw(coin), 190.0f, 0.05f);

    rt.Run(100, kDt);  // two more seconds: a whole loop later, the same pose
    EXPECT_NEAR(Yaw(coin), 190.0f, 0.05f);
}

TEST(LegacyAnimation, ClipThatDoesNotLoopStopsOnItsLastPose) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* hand = s->CreateObject("Hand");
    auto* anim = hand->AddComponent<LegacyAnimation>();
    anim->SetPlayAutomatically(false);
    anim->SetClip(Spin(0.4f, false));
    rt.Run(5, kDt);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(Yaw(hand), 0.0f, 0.01f);

    anim->Play();
    // 10 steps are 0.2 s, half of the 0.4 s clip.
    rt.Run(10, kDt);
    EXPECT_NEAR(Yaw(hand), 180.0f, 0.05f);
    rt.Run(15, kDt);
    EXPECT_FALSE(anim->isPlaying());
    // The last pose may read as 360 or 0; fmod folds the two together.
    EXPECT_NEAR(std::fmod(Yaw(hand), 360.0f), 0.0f, 0.05f);
}
