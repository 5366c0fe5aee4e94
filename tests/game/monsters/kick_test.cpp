/*
 * Checks the timing and effects of a monster's attack on a jammed door. SetUp jams the door with a
 * crate and puts the monster before it; UntilKicking then steps frames until the attack begins,
 * which is the zero of the times noted in the tests. A shaking kick takes 2 s and leaves the jam,
 * the breaking one takes 1.7 s and ends the attack, so the full run of two and one lasts 5.7 s.
 */
#include "game/effects/effects_manager.h"
#include "tests/game/monsters/monster_world.h"

namespace montest {
namespace {

using game::MonsterState;
using game::SoundType;

// A monster standing 2 m before a door that a crate on the far side jams.
class KickTest : public MonsterWorld {
  protected:
    void SetUp() override {
        MonsterWorld::SetUp();
        d = MakeDoor({-1.15f, 0, 0});
        crate = MakeCrate({0, 0, 0.7f});
        monster = MakeMonster({0, 0, -2});
        monster->_agent->SetSpeed(0);
        Steps(2);
        ASSERT_TRUE(d.door->IsLock);
    }
    // Frames until the monster starts kicking (at most 1 s).
    void UntilKicking() {
        for (int i = 0; i < 50 && monster->State() != MonsterState::KickDoor; ++i) Steps(1);
        ASSERT_EQ(monster->State(), MonsterState::KickDoor);
    }
    engine::RigidBody* CrateBody() const { return crate->rb.Get(); }

    TestDoor d;
    game::BlockItem* crate = nullptr;
    game::Monster* monster = nullptr;
};

TEST_F(KickTest, JammedDoorTakesTwoShakingKicksAndABreakingOneInFivePointSevenSeconds) {
    std::vector<Vec3> hits;
    using Effect = game::EffectsManager::EffectType;
    game::EffectsManager::OnPlay().Add(this, [&](Effect e, Vec3 at, GameObject* parent) {
        if (e == Effect::Hit && !parent) hits.push_back(at);
    });
    UntilKicking();
    const MonsterState before = MonsterState::Idle;
    // The blow falls within the first 0.72 s of a kick, so looks at 0.72, 2.72 and 4.72 s find
    // one, two and three.
    Run(0.72f);
    EXPECT_EQ(Count(once, SoundType::hit_Door), 1);
    Run(2.0f);
    EXPECT_EQ(Count(once, SoundType::hit_Door), 2);
    EXPECT_TRUE(d.door->IsLock) << "the shaking kicks leave it jammed";
    Run(2.0f);  // 4.72 s: the breaking blow
    EXPECT_EQ(Count(once, SoundType::hit_Door), 3);
    EXPECT_FALSE(d.door->IsLock);
    EXPECT_TRUE(d.door->isKick);
    // The monster is at z -2 and the crate at 0.7, so away from it is +z.
    EXPECT_GT(CrateBody()->velocity().z, 0.5f) << "the crate flies away from the monster";
    Run(0.9f);  // 5.62 s
    EXPECT_EQ(monster->State(), MonsterState::KickDoor);
    Run(0.1f);  // 5.72 s
    EXPECT_EQ(monster->State(), before);
    EXPECT_FALSE(d.door->isKick);
    EXPECT_FALSE(monster->itAttackDoor);
    EXPECT_FALSE(monster->ItSeePlayer);
    EXPECT_EQ(Count(once, SoundType::hit_Door), 3);
    ASSERT_EQ(hits.size(), 3u) << "a hit effect with every blow";
    EXPECT_NEAR(hits[0].y, d.door->transform().position().y + 2, 1e-3f) << "2 m above the door";
    EXPECT_GT(std::abs(d.door->gameObject()->GetComponent<engine::HingeJoint>()->angle()), 10)
        << "the door swung open";
}

TEST_F(KickTest, DoorFreedDuringTheFirstKickGetsOneShakingKickThenTheBreakingOne) {
    UntilKicking();
    Run(1.0f);
    // The kick under way runs to its end and the breaking one follows, so the attack takes 2 + 1.7
    // = 3.7 s in place of 5.7.
    d.door->UnBlockDoor();
    Run(2.6f);  // 3.6 s
    EXPECT_EQ(Count(once, SoundType::hit_Door), 2);
    EXPECT_EQ(monster->State(), MonsterState::KickDoor);
    Run(0.12f);  // 3.72 s
    EXPECT_EQ(monster->State(), MonsterState::Idle);
    EXPECT_GT(CrateBody()->velocity().z, 0.0f) << "the breaking kick still throws the crate";
}

TEST_F(KickTest, BreakingKickRunsOnADoorThatIsNoLongerJammed) {
    // Frees the door but keeps blockItem, which is how the breaking blow still finds the crate to
    // throw.
    d.door->UnBlockDoor();
    ASSERT_EQ(d.door->blockItem.Get(), crate) << "the door still names what jammed it";
    monster->itAttackDoor = monster->StartRoutine(monster->DoAttackToDoor(d.door));
    Run(1.64f);
    EXPECT_EQ(Count(once, SoundType::hit_Door), 1);
    EXPECT_EQ(monster->State(), MonsterState::KickDoor);
    Run(0.1f);  // 1.74 s
    EXPECT_EQ(monster->State(), MonsterState::Idle);
    EXPECT_FALSE(d.door->IsLock);
    EXPECT_GT(CrateBody()->velocity().z, 0.0f);
}

TEST_F(KickTest, KickThatOutlivesItsCrateAndDoorSkipsWhatIsGone) {
    UntilKicking();
    Run(1.0f);
    // The crate goes during the first kick and the door at 2 s, about where the second starts; 6 s
    // in all outlast the full attack.
    engine::Destroy(crate->gameObject());
    Run(1.0f);
    engine::Destroy(d.root);
    Run(4.0f);
    EXPECT_EQ(monster->State(), MonsterState::Idle);
    EXPECT_FALSE(monster->itAttackDoor);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
}

}  // namespace
}  // namespace montest
