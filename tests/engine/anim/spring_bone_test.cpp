/*
 * Checks that a simulated hair chain trails a moving figure, comes to rest again and drops its
 * sway when disabled. A helper builds root, head and three chained bones with the spring component
 * on the root. The tests then move the root by hand, step the runtime and compare the simulated
 * tip, taken relative to the root, with the place where it hangs at rest.
 */
#include <gtest/gtest.h>

#include "engine/anim/spring_bone.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// The rest tip follows from the chain: head at 1.5, then three lengths of 0.15 down gives 1.05,
// and the first bone's offset puts it 0.1 behind.
struct Ponytail {
    GameObject* root = nullptr;
    GameObject* head = nullptr;
    std::vector<GameObject*> hair;
    SpringBone* spring = nullptr;
    // Where the tip hangs when nothing sways, relative to the root.
    Vec3 restTip{0, 1.5f - 0.45f, -0.1f};
};

Ponytail MakePonytail(Scene& s) {
    Ponytail p;
    p.root = s.CreateObject("Girl");
    p.head = p.root->CreateChild("Head");
    p.head->transform().SetLocalPosition({0, 1.5f, 0});
    GameObject* parent = p.head;
    Vec3 offset{0, 0, -0.1f};
    for (const char* name : {"Hair1", "Hair2", "Hair3"}) {
        GameObject* h = parent->CreateChild(name);
        h->transform().SetLocalPosition(offset);
        p.hair.push_back(h);
        parent = h;
        // Only the first bone sits behind the head; the later ones hang straight below their
        // parent.
        offset = {0, -0.15f, 0};
    }
    p.spring = p.root->AddComponent<SpringBone>();
    p.spring->SetBones(p.hair);
    SpringSettings st;
    // The last bone has no child to mark its end, so its tip is set by this length.
    st.endLength = 0.15f;
    p.spring->SetSettings(st);
    return p;
}

Vec3 TipFromRoot(const Ponytail& p) {
    // Index 2 is the last bone. Subtracting positions is enough because the root is moved but
    // never rotated.
    return p.spring->TipPosition(2) - p.root->transform().position();
}

}  // namespace

TEST(SpringBone, SwayLagsBehindAMovingRootAndSettlesWhenItStops) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Ponytail p = MakePonytail(*s);
    rt.Run(5, kDt);
    EXPECT_NEAR(glm::length(TipFromRoot(p) - p.restTip), 0.0f, 1e-4f);

    for (int i = 0; i < 50; ++i) {  // 1 s at 3 m/s along +X
        p.root->transform().Translate({3 * kDt, 0, 0}, Space::World);
        rt.Step(kDt);
    }
    const Vec3 lag = TipFromRoot(p) - p.restTip;
    EXPECT_LT(lag.x, -0.02f) << "the tip trails behind the motion";
    // The hair bone itself turned to follow its simulated tip.
    const Vec3 drawnTip = p.hair[2]->transform().TransformPoint({0, -0.15f, 0});
    EXPECT_NEAR(glm::length(drawnTip - p.spring->TipPosition(2)), 0.0f, 1e-3f);

    rt.Run(150, kDt);  // 3 s standing still
    EXPECT_NEAR(glm::length(TipFromRoot(p) - p.restTip), 0.0f, 1e-3f);
    for (GameObject* h : p.hair)
        EXPECT_LT(math::Angle(h->transform().localRotation(), Quat(1, 0, 0, 0)), 0.2f);
}

TEST(SpringBone, SwitchedOffPutsTheBonesBackAtRest) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    Ponytail p = MakePonytail(*s);
    for (int i = 0; i < 20; ++i) {
        p.root->transform().Translate({0, 0, 4 * kDt}, Space::World);
        rt.Step(kDt);
    }
    // Without a visible sway here, the rest checks below would pass even if nothing were reset.
    ASSERT_GT(math::Angle(p.hair[0]->transform().localRotation(), Quat(1, 0, 0, 0)), 1.0f);

    p.spring->SetEnabled(false);
    // No step runs in between, so disabling must itself restore the rotations.
    for (GameObject* h : p.hair)
        EXPECT_FLOAT_EQ(math::Angle(h->transform().localRotation(), Quat(1, 0, 0, 0)), 0.0f);
    p.root->transform().Translate({0, 0, 1}, Space::World);
    rt.Run(5, kDt);
    for (GameObject* h : p.hair)
        EXPECT_FLOAT_EQ(math::Angle(h->transform().localRotation(), Quat(1, 0, 0, 0)), 0.0f);

    // Switched on again it starts at rest, however far the figure went meanwhile.
    p.spring->SetEnabled(true);
    // A tip kept from before the 1 m move would still be far off after this single step.
    rt.Step(kDt);
    EXPECT_NEAR(glm::length(TipFromRoot(p) - p.restTip), 0.0f, 1e-4f);
}
