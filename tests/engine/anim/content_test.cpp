/*
 * Checks the animation files the game ships with. The fixture loads the content directory into
 * AnimationLibrary once for the suite, and the tests then fetch rigs, controllers and clips from
 * it by name. Where motion matters they build a figure, play it in a Runtime and look at bone
 * positions, counts or logged messages. A renamed state, bone or clip in the content therefore
 * fails here.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/anim/rig_builder.h"
#include "engine/anim/spring_bone.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/render/mesh_renderer.h"

using namespace engine;

namespace {

// The bones required of every rig, whatever extra ones it has.
const char* const kStandardBones[] = {
    "Hips",         "Spine",        "Chest",         "Head",          "LeftUpperArm",
    "LeftLowerArm", "LeftHand",     "RightUpperArm", "RightLowerArm", "RightHand",
    "LeftUpperLeg", "LeftLowerLeg", "RightUpperLeg", "RightLowerLeg"};

// Holds the outcome of the one load in static members, because each test gets a fixture object of
// its own.
class AnimationContent : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Captures what the loader logs, so that EveryFileLoads can print the reasons beside the
        // count of failures.
        LogCapture log;
        failed_ = AnimationLibrary::LoadDirectory(std::string(ZR_CONTENT_DIR) + "/anim");
        for (const auto& e : log.Entries()) errors_ += e.text + "\n";
    }
    static int failed_;
    static std::string errors_;
};
// Starts at -1 so that a load that never ran can't pass for one with 0 failures.
int AnimationContent::failed_ = -1;
std::string AnimationContent::errors_;

}  // namespace

TEST_F(AnimationContent, EveryFileLoads) {
    EXPECT_EQ(failed_, 0) << errors_;
    // An empty directory would also give 0 failures; the minimum number of rigs rules that out.
    EXPECT_GE(AnimationLibrary::RigNames().size(), 12u);
}

TEST_F(AnimationContent, StickmanControllerHasAStateForEveryCharacterState) {
    auto c = AnimationLibrary::FindController("Stickman");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->states[static_cast<size_t>(c->defaultState)].name, "Idle");
    for (const char* s :
         {"Idle", "Walk", "Run", "Attack", "Dance", "Scream", "Leg", "Hit_Door", "Win", "HubIdle"})
        EXPECT_GE(c->FindState(s), 0) << s;
    // The grab raises the rig's attack notification.
    const auto& attack = c->states[static_cast<size_t>(c->FindState("Attack"))].clip;
    // Stops the test unless there is exactly one event, since the next line reads the first.
    ASSERT_EQ(attack->events.size(), 1u);
    EXPECT_EQ(attack->events[0].name, "AttackEvent");
}

TEST_F(AnimationContent, PlayerControllerBlendsIdleIntoRunningByMoveSpeed) {
    auto c = AnimationLibrary::FindController("Player");
    ASSERT_NE(c, nullptr);
    const AnimatorState& move = c->states[static_cast<size_t>(c->defaultState)];
    // The motions read below are there only for a blend state, so anything else ends the test
    // here.
    ASSERT_TRUE(move.isBlend());
    EXPECT_EQ(move.blendParameter, "MoveSpeed");
    // Motions are sorted by threshold, so front is the slowest and back the fastest; from speed 8
    // upward the figure runs fully.
    EXPECT_EQ(move.motions.front().clip->name, "Idle");
    EXPECT_EQ(move.motions.back().clip->name, "Run");
    EXPECT_FLOAT_EQ(move.motions.back().threshold, 8);
}

// Tries each rig with each state of the shared "Stickman" controller, since one set of clips has
// to fit them all. The log is checked once at the end and so covers all the combinations.
TEST_F(AnimationContent, EveryRigBuildsTheStickFigureAndPlaysEveryClip) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    auto stickman = AnimationLibrary::FindController("Stickman");
    ASSERT_NE(stickman, nullptr);
    for (const std::string& name : AnimationLibrary::RigNames()) {
        GameObject* fig = s->CreateObject(name);
        auto* sf = fig->AddComponent<StickFigure>();
        // The rig has to be chosen before Build, which creates the skeleton and the meshes looked
        // up below.
        sf->SetRig(name);
        ASSERT_TRUE(sf->Build()) << name;
        auto* sk = fig->GetComponent<Skeleton>();
        ASSERT_NE(sk, nullptr);
        for (const char* b : kStandardBones) EXPECT_GE(sk->FindBone(b), 0) << name << " " << b;
        EXPECT_FALSE(fig->GetComponentsInChildren<MeshRenderer>().empty()) << name;
        auto* anim = fig->AddComponent<Animator>();
        anim->SetControllerName("Stickman");
        for (const AnimatorState& st : stickman->states) {
            // Holds the state's name, which is what Play expects, and not the name of the clip
            // inside it.
            const std::string& clip = st.name;
            anim->Play(clip);
            rt.Run(3, 0.02f);
            const Vec3 head = fig->Find("Hips/Spine/Chest/Head")->transform().position();
            // A broken rotation anywhere from hips to head would spread down the chain and show up
            // here as NaN or infinity.
            EXPECT_TRUE(std::isfinite(head.x) && std::isfinite(head.y) && std::isfinite(head.z))
                << name << " " << clip;
        }
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// Build adds the SpringBone along with the figure but leaves it disabled, so the hair sways only
// once something enables it.
TEST_F(AnimationContent, CompanionHasSwayBonesSwitchedOffAtFirst) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* girl = s->CreateObject("Zorelle");
    auto* sf = girl->AddComponent<StickFigure>();
    sf->SetRig("Zorelle");
    ASSERT_TRUE(sf->Build());
    auto* spring = girl->GetComponent<SpringBone>();
    ASSERT_NE(spring, nullptr);
    EXPECT_FALSE(spring->enabled());
    EXPECT_GE(spring->boneCount(), 3);
    EXPECT_EQ(spring->bone(0)->name(), "Hair1");
}

// The clip must move the body around the held right foot. The figure stays at the world origin, so
// the ankle's distance from the rig's origin is simply the length of its world position. It is
// checked on each of 60 steps (1.2 s), not just at the end.
TEST_F(AnimationContent, HangingClipKeepsTheHeldFootAtTheRigOrigin) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* girl = s->CreateObject("Zorelle");
    girl->AddComponent<StickFigure>()->SetRig("Zorelle");
    girl->GetComponent<StickFigure>()->Build();
    auto* anim = girl->AddComponent<Animator>();
    anim->SetControllerName("Stickman");
    anim->Play("Leg");
    for (int i = 0; i < 60; ++i) {
        rt.Step(0.02f);
        GameObject* shin = girl->Find("Hips/RightUpperLeg/RightLowerLeg");
        // The ankle has no bone in this path; it is taken as the point 0.42 down the shin's own Y
        // axis.
        const Vec3 ankle = shin->transform().TransformPoint({0, -0.42f, 0});
        EXPECT_LT(glm::length(ankle), 0.03f) << "frame " << i;
    }
}

// These clips move the object that carries the component, with no skeleton. Comparing whole
// matrices lets a clip pass whether it moves, turns or scales the object.
TEST_F(AnimationContent, PickUpIdlesAndTheHintHandPlayOnTheirOwnObject) {
    for (const char* clip : {"CoinSpin", "KeySpin", "HintHand"}) {
        Runtime rt;
        LogCapture log;
        Scene* s = SceneManager::CreateScene("T");
        GameObject* o = s->CreateObject(clip);
        auto* anim = o->AddComponent<LegacyAnimation>();
        anim->SetClipName(clip);
        ASSERT_NE(anim->clip(), nullptr) << clip;
        EXPECT_TRUE(anim->clip()->loop) << clip;
        const Mat4 before = o->transform().localToWorldMatrix();
        rt.Run(30, 0.02f);
        // Still playing after 0.6 s, as a looping clip should be.
        EXPECT_TRUE(anim->isPlaying()) << clip;
        EXPECT_NE(o->transform().localToWorldMatrix(), before) << clip;
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0) << clip;
    }
}

// Copies a figure in the middle of a dance, when its bones and meshes already exist. The copy must
// take them over and not build a second set beside them, so bone and mesh counts match and there
// is one Skeleton.
TEST_F(AnimationContent, CopyOfABuiltFigureIsTheSameFigure) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* girl = s->CreateObject("Zorelle");
    girl->AddComponent<StickFigure>()->SetRig("Zorelle");
    girl->GetComponent<StickFigure>()->Build();
    girl->AddComponent<Animator>()->SetControllerName("Stickman");
    girl->GetComponent<Animator>()->Play("Dance");
    rt.Run(20, 0.02f);

    GameObject* copy = Instantiate(*girl);
    rt.Run(2, 0.02f);
    EXPECT_EQ(copy->GetComponent<Skeleton>()->boneCount(),
              girl->GetComponent<Skeleton>()->boneCount());
    EXPECT_EQ(copy->GetComponentsInChildren<MeshRenderer>().size(),
              girl->GetComponentsInChildren<MeshRenderer>().size());
    EXPECT_EQ(copy->GetComponents<Skeleton>().size(), 1u);
    EXPECT_EQ(copy->GetComponent<SpringBone>()->bone(0)->transform().parent()->gameObject()->name(),
              "Head");
    // The spring's bone references must point into the copy's own tree; if they still led to the
    // original, the copy would sway the original's hair.
    EXPECT_TRUE(
        copy->GetComponent<SpringBone>()->bone(0)->transform().IsChildOf(&copy->transform()));
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
}
