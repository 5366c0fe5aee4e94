// The character rig's own switches: the ragdoll, the skin choice, the reverse
// name lookup of the animation map, and state writes while its animation
// controller is off.
#include <gtest/gtest.h>

#include "tests/game/characters/character_world.h"

using namespace chartest;
using game::StickmanState;

namespace {

// The fixture hands each test a rig whose animator is already running. Rig() looks the component
// up below the figure, with inactive objects included, after two frames, so the animator has
// entered its first state before a test touches it.
class RigTest : public CharacterWorld {
  protected:
    // A rig on a figure standing on the floor, its animator having played a frame.
    game::Stickmen* Rig() {
        GameObject* figure = MakeFigure("Figure", {0, 0, 0});
        figure->SetActive(true);
        Steps(2);
        return figure->GetComponentInChildren<game::Stickmen>(true);
    }
};

// Colliders start disabled and bodies kinematic, the opposite of what the ragdoll needs, so each
// flag checked after switching on was flipped by SetActivateRagDoll. Switching off must then
// restore the starting values.
TEST_F(RigTest, TheRagdollHandsTheBodiesToPhysicsAndStopsTheAnimatorAndBack) {
    game::Stickmen* rig = Rig();
    ASSERT_TRUE(rig);
    std::vector<engine::Collider*> colliders;
    for (const char* bone : {"Spine", "Head"}) {
        GameObject* o = rig->gameObject()->CreateChild(bone);
        o->transform().SetLocalPosition({0, 1.5f, 0});
        auto* c = o->AddComponent<engine::SphereCollider>();
        c->SetRadius(0.2f);
        c->SetEnabled(false);
        auto* rb = o->AddComponent<engine::RigidBody>();
        rb->SetIsKinematic(true);
        // Only the bodies are handed to the rig; their colliders sit on the same objects. Both
        // lists are filled in one order, so index i means the same bone in each: 0 is Spine, 1 is
        // Head.
        rig->rigids.emplace_back(rb);
        colliders.push_back(c);
    }
    Steps(1);

    rig->SetActivateRagDoll(true, false);
    EXPECT_FALSE(rig->animator->enabled());
    for (size_t i = 0; i < colliders.size(); ++i) {
        EXPECT_TRUE(colliders[i]->enabled()) << i;
        EXPECT_FALSE(rig->rigids[i]->isKinematic()) << i;
    }
    Steps(10);
    EXPECT_LT(rig->rigids[1]->transform().position().y, 1.5f) << "the body falls by physics";

    // The body is set moving while it is still dynamic, so that the reset asked for by the second
    // argument has something to clear.
    rig->rigids[0]->SetVelocity({3, 0, 0});
    rig->rigids[0]->SetAngularVelocity({0, 2, 0});
    rig->SetActivateRagDoll(false, true);
    EXPECT_TRUE(rig->animator->enabled());
    for (size_t i = 0; i < colliders.size(); ++i) {
        EXPECT_FALSE(colliders[i]->enabled()) << i;
        EXPECT_TRUE(rig->rigids[i]->isKinematic()) << i;
    }
    EXPECT_EQ(rig->rigids[0]->velocity(), Vec3(0, 0, 0)) << "resetVel zeroes the linear velocity";
}

// Both animator settings are tried with both directions of the switch, four combinations in all.
// One setting alone would not do: a call that stopped the animator would go unnoticed if it was
// off already.
TEST_F(RigTest, WithoutBodiesTheRagdollLeavesTheAnimatorAsItWas) {
    game::Stickmen* rig = Rig();
    ASSERT_TRUE(rig && rig->rigids.empty());
    for (bool enabled : {true, false}) {
        rig->animator->SetEnabled(enabled);
        for (bool activ : {true, false}) {
            rig->SetActivateRagDoll(activ, true);
            EXPECT_EQ(rig->animator->enabled(), enabled) << activ;
        }
    }
}

TEST_F(RigTest, TheSkinChoiceShowsOneSkinItsIdClampedIntoTheList) {
    game::Stickmen* rig = Rig();
    for (int i = 0; i < 4; ++i)
        rig->skins.emplace_back(rig->gameObject()->CreateChild("Skin" + std::to_string(i)));
    struct Case {
        int id;
        int shown;
    };
    // With four skins the valid ids are 0 to 3, so -3 becomes 0 and 99 becomes 3. One rig goes
    // through all the cases, so moving from 2 to 0 also proves that the earlier skin is hidden
    // again.
    for (Case c : {Case{2, 2}, Case{0, 0}, Case{-3, 0}, Case{99, 3}, Case{3, 3}}) {
        rig->SetSkin(c.id);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(rig->skins[i]->activeSelf(), i == c.shown) << "SetSkin(" << c.id << ")";
    }
}

TEST_F(RigTest, TheReverseLookupGivesTheFirstStateOfANameAndIdleForAnUnknownOne) {
    game::AnimData data;
    using S = StickmanState;
    // Run and Dance share the name "Run", and the earlier entry must win. Idle is left out of the
    // table, so an Idle result can only be the fallback; "kick" gets it because the match is
    // case-sensitive.
    data.animStates = {{S::Walk, "Walk"}, {S::Run, "Run"}, {S::Dance, "Run"}, {S::Leg, "Kick"}};
    engine::LogCapture log;
    struct Case {
        const char* name;
        StickmanState state;
    };
    for (Case c : {Case{"Walk", S::Walk}, Case{"Run", S::Run}, Case{"Kick", S::Leg},
                   Case{"kick", S::Idle}, Case{"Nothing", S::Idle}, Case{"", S::Idle}})
        EXPECT_EQ(data.GetAnimState(c.name), c.state) << '"' << c.name << '"';
    EXPECT_TRUE(log.Entries().empty()) << "nothing is logged";
}

TEST_F(RigTest, AStateWrittenWhileTheAnimatorIsOffIsStoredButNeverPlayed) {
    game::Stickmen* rig = Rig();
    engine::Animator* anim = rig->animator.Get();
    ASSERT_EQ(anim->GetCurrentStateName(), "Idle");
    anim->SetEnabled(false);
    rig->SetState(StickmanState::Run);
    EXPECT_EQ(rig->State(), StickmanState::Run);
    // Frames pass both with the animator off and after it is on again, so a play that was merely
    // postponed would have time to show.
    Steps(5);
    anim->SetEnabled(true);
    Steps(20);
    EXPECT_EQ(anim->GetCurrentStateName(), "Idle") << "enabling it later does not play it";
    EXPECT_FALSE(anim->IsInTransition());
    // The next change plays again.
    rig->SetState(StickmanState::Walk);
    // No frame runs between the write and this check: with the animator on, SetState changes the
    // current state at once.
    EXPECT_EQ(anim->GetCurrentStateName(), "Walk");
}

}  // namespace
