// What a player meets on the committed levels, where walls, coins, crates and
// room volumes are in the way as they are in play: every monster spots a
// player standing in plain view inside its sensing volume at once and never
// through a wall; a chase through a door that the player jams with a crate
// (shoved by the player's own stick) stops the monster at the door for its
// kick, and the pair gains the time the kick takes; the companion waits
// behind a jammed door instead of running on the spot. Each runs with the
// fog on its CPU and on its GPU back end.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "game/characters/stickmen.h"
#include "tests/game/scenarios/level_scenario.h"
#include "tests/game/scenarios/sight_spots.h"

namespace scenario {
namespace {

using game::FogBackend;
using game::MonsterState;

// The fog back end a case runs on, selected before its level loads; false
// (the case skipped) without a GPU that runs compute programs.
bool OnBackend(FogBackend b) {
    return UseFogBackend(b);
}

#ifdef ZR_SCENARIOS_CPU_FOG_ONLY
// Under the sanitizers a level on the software GPU takes minutes and gigabytes
// of memory; the fog itself is checked on both back ends by its own tests, and
// these scenarios on both by the release run.
const auto kBackends = ::testing::Values(FogBackend::Cpu);
#else
const auto kBackends = ::testing::Values(FogBackend::Cpu, FogBackend::Gpu);
#endif

// [Units: game s] a player in plain view is spotted this fast.
constexpr float kSpotWithin = 0.5f;

class SpottingOnLevel : public ::testing::TestWithParam<std::tuple<const char*, FogBackend>> {};

TEST_P(SpottingOnLevel, EveryMonsterSpotsAPlayerInPlainViewAndNobodyBehindAWall) {
    const char* name = std::get<0>(GetParam());
    if (!OnBackend(std::get<1>(GetParam()))) GTEST_SKIP() << "no GL context with compute shaders";
    LevelScenario level(name);
    ASSERT_TRUE(level.ok()) << name << " loads under the shell";
    EXPECT_EQ(level.fogBackend(), std::get<1>(GetParam()));
    const auto monsters = level.monsters();
    ASSERT_FALSE(monsters.empty());
    level.Run(3.0f);  // on their patrols; a guard at its post
    for (game::Monster* m : monsters) LevelScenario::Hold(*m);
    SightTrials trials(level);
    for (game::Monster* m : monsters) {
        const SightSpots spots = FindSightSpots(*m);
        EXPECT_GE(spots.inView.size(), 4u) << m->name() << ": a spread of spots in plain view";
        for (const Vec3& at : spots.inView) {
            const std::optional<float> t = trials.TimeToSpot(*m, at, kSpotWithin);
            EXPECT_TRUE(t.has_value())
                << m->name() << " misses the player at (" << at.x << ", " << at.z << "), "
                << glm::distance(at, m->transform().position()) << " m";
        }
        for (const Vec3& at : spots.behindWall) {
            EXPECT_FALSE(trials.TimeToSpot(*m, at, 1.0f).has_value())
                << m->name() << " sees the player through a wall at (" << at.x << ", " << at.z
                << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CommittedLevels, SpottingOnLevel,
                         ::testing::Combine(::testing::Values("Level_1", "Level_2", "Level_3",
                                                              "Level_4", "Level_5"),
                                            kBackends),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" +
                                    engine::ToString(std::get<1>(info.param));
                         });

// ---- chases through a jammed door ----

struct ChaseCase {
    const char* level;
    const char* door;  // the door's object, "Door_<column>_<row>_<side>"
    bool cutsTheWay;   // false: another way leads round to the pair
};

struct ChaseTimes {
    std::optional<float> jammed;  // [Units: game s] from the start of the chase
    std::optional<float> kick;    // the kick sequence began
    std::optional<float> freed;   // the door no longer jammed after the kick began
    std::optional<float> chaseAgain;
    std::optional<float> caught;
    bool wayCut = false;            // the jam left the monster only a partial path to the companion
    std::optional<FogBackend> fog;  // the back end the level's fog ran on
};

// The pair stands on the crate's side of the door, the player 4.2 m before it
// with the crate between; one monster, 8 m away on the other side, is set on
// the companion. With `jam`, the player holds the stick toward the door until
// the crate has jammed it, then lets go.
ChaseTimes Chase(const ChaseCase& c, bool jam, FogBackend fog) {
    ChaseTimes out;
    if (!OnBackend(fog)) return out;
    LevelScenario level(c.level);
    if (!level.ok()) return out;
    out.fog = level.fogBackend();
    std::optional<Doorway> way;
    for (const Doorway& w : level.doorways())
        if (w.door->gameObject()->parent() &&
            w.door->gameObject()->parent()->name() == std::string(c.door))
            way = w;
    if (!way) return out;
    game::BlockItem* crate = nullptr;
    for (game::BlockItem* b : level.crates())
        if (!crate || glm::distance(b->transform().position(), way->middle) <
                          glm::distance(crate->transform().position(), way->middle))
            crate = b;
    const auto monsters = level.monsters();
    if (!crate || monsters.empty()) return out;
    for (game::Monster* m : monsters) LevelScenario::Hold(*m);

    const Vec3 n = way->normal;
    const float side = glm::dot(crate->transform().position() - way->middle, n) >= 0 ? 1.0f : -1.0f;
    const Vec3 toPair = n * side;
    const Vec3 along{-toPair.z, 0, toPair.x};
    game::Monster* monster = monsters.front();
    LevelScenario::PutCrate(*crate, way->middle + toPair * 2.9f + Vec3{0, 0.6f, 0});
    level.PutPlayer(way->middle + toPair * 4.2f);
    if (!LevelScenario::PutOnMesh(*level.zorelle(), way->middle + toPair * 6.0f + along * 1.5f) ||
        !LevelScenario::PutOnMesh(*monster, way->middle - toPair * 8.0f))
        return out;
    monster->transform().SetRotation(engine::math::LookRotation(toPair));
    level.Step();
    monster->SetState(MonsterState::Follow);

    game::Zorelle* zorelle = level.zorelle();
    game::Door* door = way->door;
    float t = 0, stepBackUntil = 0;
    if (jam) LevelScenario::Hold(-engine::Vec2{toPair.x, toPair.z});
    while (t < 25 && !out.caught) {
        level.Step();
        t += kDt;
        if (jam && !out.jammed && door->IsLock) {
            out.jammed = t;
            // A step back: the player beside the crate would free the door again.
            LevelScenario::Hold(engine::Vec2{toPair.x, toPair.z} * 0.5f);
            stepBackUntil = t + 0.3f;
            engine::NavMeshPath path;
            auto* agent = monster->_agent.Get();
            Vec3 chase = zorelle->transform().position();
            chase.y = monster->transform().position().y;
            out.wayCut = agent && !agent->CalculatePath(chase, path) &&
                         path.status == engine::NavMeshPathStatus::PathPartial;
        }
        if (out.jammed && t > stepBackUntil) LevelScenario::Hold(engine::Vec2{0, 0});
        if (jam && !out.jammed && t > 2) LevelScenario::Hold(engine::Vec2{0, 0});
        if (!out.kick && monster->State() == MonsterState::KickDoor) out.kick = t;
        if (out.kick && !out.freed && !door->IsLock) out.freed = t;
        if (out.kick && !out.chaseAgain && monster->State() != MonsterState::KickDoor)
            out.chaseAgain = t;
        if (zorelle->IsCatch) out.caught = t;
    }
    return out;
}

// A chase case on a fog back end.
using ChaseOnBackend = std::tuple<ChaseCase, FogBackend>;

std::string ChaseName(const ::testing::TestParamInfo<ChaseOnBackend>& info) {
    const ChaseCase& c = std::get<0>(info.param);
    return std::string(c.level) + "_" + c.door + "_" + engine::ToString(std::get<1>(info.param));
}

class JammedChaseOnLevel : public ::testing::TestWithParam<ChaseOnBackend> {
  protected:
    void SetUp() override {
        if (!OnBackend(std::get<1>(GetParam())))
            GTEST_SKIP() << "no GL context with compute shaders";
    }
    const ChaseCase& Case() const { return std::get<0>(GetParam()); }
};

TEST_P(JammedChaseOnLevel, MonsterKicksTheJammedDoorAndThePairGainsTheKick) {
    const FogBackend fog = std::get<1>(GetParam());
    const ChaseTimes free = Chase(Case(), false, fog);
    EXPECT_EQ(free.fog, fog);
    ASSERT_TRUE(free.caught) << "without the jam the monster runs through and catches her";
    EXPECT_FALSE(free.kick);

    const ChaseTimes jammed = Chase(Case(), true, fog);
    ASSERT_TRUE(jammed.jammed) << "the shoved crate jams the door";
    EXPECT_LT(*jammed.jammed, 2.0f);
    if (!Case().cutsTheWay) {
        EXPECT_FALSE(jammed.wayCut);
        EXPECT_FALSE(jammed.kick) << "with a way round the monster does not stop to kick";
        EXPECT_TRUE(jammed.caught) << "it goes round";
        return;
    }
    EXPECT_TRUE(jammed.wayCut) << "the jammed door is the only way to the pair";
    ASSERT_TRUE(jammed.kick) << "the monster walks up to the door and kicks it";
    EXPECT_LT(*jammed.kick - *jammed.jammed, 8.0f);
    ASSERT_TRUE(jammed.freed);
    // The breaking blow lands 4.7 s in, and the chase goes on at 5.7 s.
    EXPECT_NEAR(*jammed.freed - *jammed.kick, 4.7f, 0.1f);
    ASSERT_TRUE(jammed.chaseAgain);
    EXPECT_NEAR(*jammed.chaseAgain - *jammed.kick, 5.7f, 0.1f);
    ASSERT_TRUE(jammed.caught) << "after the kick the chase goes on";
    EXPECT_GT(*jammed.caught - *free.caught, 5.0f) << "the pair gains the time of the kick";
}

INSTANTIATE_TEST_SUITE_P(
    CommittedLevels, JammedChaseOnLevel,
    // Level_1's one door lies on a loop of rooms: jammed, it leaves a way round.
    ::testing::Combine(::testing::Values(ChaseCase{"Level_1", "Door_1_0_Down", false},
                                         ChaseCase{"Level_2", "Door_0_0_Down", true},
                                         ChaseCase{"Level_2", "Door_1_0_Right", true},
                                         ChaseCase{"Level_3", "Door_2_0_Down", true},
                                         ChaseCase{"Level_3", "Door_1_2_Right", true},
                                         ChaseCase{"Level_4", "Door_2_0_Right", true},
                                         ChaseCase{"Level_4", "Door_3_1_Down", true},
                                         ChaseCase{"Level_4", "Door_2_2_Right", true},
                                         ChaseCase{"Level_5", "Door_2_0_Right", true},
                                         ChaseCase{"Level_5", "Door_4_1_Down", true},
                                         ChaseCase{"Level_5", "Door_3_3_Right", true}),
                       kBackends),
    ChaseName);

// ---- the companion behind a jammed door ----

class CompanionBehindJam : public JammedChaseOnLevel {};

TEST_P(CompanionBehindJam, SheWaitsIdleUntilTheDoorIsFreeThenFollows) {
    LevelScenario level(Case().level);
    ASSERT_TRUE(level.ok());
    EXPECT_EQ(level.fogBackend(), std::get<1>(GetParam()));
    std::optional<Doorway> way;
    for (const Doorway& w : level.doorways())
        if (w.door->gameObject()->parent()->name() == std::string(Case().door)) way = w;
    ASSERT_TRUE(way);
    for (game::Monster* m : level.monsters()) LevelScenario::Hold(*m);
    game::BlockItem* crate = level.crates().front();
    game::Zorelle* zorelle = level.zorelle();
    const Vec3 toPlayer = way->normal;
    // The crate lies in the player's volume: the door is jammed with her on the far side.
    LevelScenario::PutCrate(*crate, way->middle + toPlayer * 1.0f + Vec3{0, 0.6f, 0});
    level.PutPlayer(way->middle + toPlayer * 5.0f);
    ASSERT_TRUE(LevelScenario::PutOnMesh(*zorelle, way->middle - toPlayer * 6.0f));
    level.Run(0.2f);
    ASSERT_TRUE(way->door->IsLock);

    level.Run(2.0f);
    const Vec3 waitedAt = zorelle->transform().position();
    level.Run(1.0f);
    EXPECT_LT(glm::distance(zorelle->transform().position(), waitedAt), 0.1f);
    EXPECT_TRUE(zorelle->_agent->IsWaiting());
    EXPECT_EQ(zorelle->GetStickmen()->State(), game::StickmanState::Idle)
        << "she stands, not running on the spot";
    for (const auto& fx : zorelle->runEff) {
        if (fx) {
            EXPECT_FALSE(fx->isPlaying()) << "no running dust while she waits";
        }
    }

    LevelScenario::PutCrate(*crate, way->middle + toPlayer * 4.0f + Vec3{0, 30, 0});  // lifted away
    level.Run(0.2f);
    ASSERT_FALSE(way->door->IsLock) << "the crate taken away frees the door";
    float t = 0;
    while (t < 4 && glm::dot(zorelle->transform().position() - way->middle, toPlayer) < 0.5f) {
        level.Step();
        t += kDt;
    }
    EXPECT_GT(glm::dot(zorelle->transform().position() - way->middle, toPlayer), 0.5f)
        << "with a way again she comes through the door";
    EXPECT_FALSE(zorelle->_agent->IsWaiting());
}

INSTANTIATE_TEST_SUITE_P(
    CommittedLevels, CompanionBehindJam,
    ::testing::Combine(::testing::Values(ChaseCase{"Level_2", "Door_0_0_Down", true},
                                         ChaseCase{"Level_3", "Door_1_2_Right", true},
                                         ChaseCase{"Level_4", "Door_2_2_Right", true},
                                         ChaseCase{"Level_5", "Door_4_1_Down", true}),
                       kBackends),
    ChaseName);

}  // namespace
}  // namespace scenario
