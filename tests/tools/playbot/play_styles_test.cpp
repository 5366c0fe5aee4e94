// The bot's styles play the whole game: on every committed level the chase
// bot lets a monster see the pair, flees with Zorelle and still wins, by a
// door it jammed between them where a door cuts the monster's way (Level_1's
// one door lies on a loop of rooms, so there the win is the escape alone);
// the coins bot goes for the coins and wins three stars. Each at least once
// in ten seeded attempts, booted as the app boots.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tools/playbot/bot_session.h"
#include "tools/playbot/play_bot.h"

namespace {

namespace fs = std::filesystem;

// Ten seeded attempts, as a player tries a level again: a seed's patrols may
// stand in the way all along.
constexpr uint64_t kSeeds = 10;
constexpr float kAttemptSeconds = 240;

playbot::AttemptReport Play(const std::string& level, playbot::BotStyle style, uint64_t seed) {
    engine::Log::SetStderr(false);
    const fs::path dir = fs::temp_directory_path() / fmt::format("zr_playbot_{}_{}_{}_{}", level,
                                                                 ToString(style), seed, getpid());
    fs::remove_all(dir);
    playbot::SessionSettings s;
    s.dataDir = dir.string();
    s.scene = level;
    s.seed = seed;
    s.bot.attempts = 1;
    s.bot.attemptSeconds = kAttemptSeconds;
    s.bot.finishLastEndScreen = false;
    s.bot.pilot = playbot::PilotFor(style);
    const playbot::SessionResult r = playbot::RunSession(s);
    fs::remove_all(dir);
    engine::Log::SetStderr(true);
    EXPECT_TRUE(r.started) << level << ": " << r.error;
    return r.report.attempts.empty() ? playbot::AttemptReport{} : r.report.attempts.front();
}

std::string Told(uint64_t seed, const playbot::AttemptReport& a) {
    return fmt::format(
        "\n  seed {}: {} after {:.1f} s, {} screams, {} jams, {} kicks, {} of {} "
        "coins, {} stars{}{}",
        seed, playbot::ToString(a.result), a.time, a.screams, a.jams, a.kicks, a.coins,
        a.coinsInLevel, a.stars, a.cause.empty() ? "" : ": ", a.cause);
}

struct ChaseCase {
    int level;
    bool jamStopsTheMonster;  // a door cuts the monster's way to the pair
};

class ChaseBot : public ::testing::TestWithParam<ChaseCase> {};

TEST_P(ChaseBot, IsScreamedAtAndStillWins) {
    const std::string level = "Level_" + std::to_string(GetParam().level);
    std::string attempts;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const playbot::AttemptReport a = Play(level, playbot::BotStyle::Chase, seed);
        attempts += Told(seed, a);
        const bool jammed = !GetParam().jamStopsTheMonster || a.jams >= 1;
        if (a.result == playbot::AttemptResult::Win && a.screams >= 1 && jammed) {
            EXPECT_GE(a.chasesEscaped, 1) << "a monster pursued Zorelle before the win";
            return;
        }
    }
    FAIL() << "No chase attempt on " << level << " was screamed at and won"
           << (GetParam().jamStopsTheMonster ? " by a jammed door" : "") << ":" << attempts;
}

INSTANTIATE_TEST_SUITE_P(Loop, ChaseBot,
                         ::testing::Values(ChaseCase{1, false}, ChaseCase{2, true},
                                           ChaseCase{3, true}, ChaseCase{4, true},
                                           ChaseCase{5, true}),
                         [](const auto& info) {
                             return "Level_" + std::to_string(info.param.level);
                         });

class CoinsBot : public ::testing::TestWithParam<int> {};

TEST_P(CoinsBot, TakesTheCoinsOfThreeStars) {
    const std::string level = "Level_" + std::to_string(GetParam());
    std::string attempts;
    for (uint64_t seed = 1; seed <= kSeeds; ++seed) {
        const playbot::AttemptReport a = Play(level, playbot::BotStyle::Coins, seed);
        attempts += Told(seed, a);
        if (a.result == playbot::AttemptResult::Win && a.stars == 3) return;
    }
    FAIL() << "No coins attempt on " << level << " won three stars:" << attempts;
}

INSTANTIATE_TEST_SUITE_P(Loop, CoinsBot, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });

}  // namespace
