// The bot wins every level of the loop: at least once in five seeded
// attempts, each within five minutes of game time, booted as the app boots,
// and no attempt logs a warning or an error.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tests/harness/clean_log.h"
#include "tools/playbot/bot_session.h"

namespace {

namespace fs = std::filesystem;

// Tried in this order until one wins, so later seeds run only after earlier ones have failed.
constexpr uint64_t kSeeds[] = {7, 11, 23, 42, 99};
// Both the limit given to the bot and the upper bound checked on a win.
constexpr float kAttemptSeconds = 300;

class BotWinsLevel : public ::testing::TestWithParam<int> {};

TEST_P(BotWinsLevel, AtLeastOnceInFiveSeededAttempts) {
    engine::Log::SetStderr(false);
    const std::string level = "Level_" + std::to_string(GetParam());
    std::vector<std::string> attempts;
    for (const uint64_t seed : kSeeds) {
        // Level, seed and process id keep runs side by side out of each other's data.
        const fs::path dir =
            fs::temp_directory_path() / fmt::format("zr_playbot_{}_{}_{}", level, seed, getpid());
        // A process id can come round again, so leftovers from an earlier run are cleared first.
        fs::remove_all(dir);
        playbot::SessionSettings s;
        s.dataDir = dir.string();
        s.scene = level;
        s.seed = seed;
        s.bot.attempts = 1;
        s.bot.attemptSeconds = kAttemptSeconds;
        s.bot.finishLastEndScreen = false;
        // Created anew for each seed, so a warning is charged to the attempt that logged it.
        engine::LogCapture log;
        const playbot::SessionResult r = playbot::RunSession(s);
        // Removed before the assertions, which may leave the test early.
        fs::remove_all(dir);
        ASSERT_TRUE(r.started) << level << ": " << r.error;
        // A logged warning fails the test even if this attempt wins.
        EXPECT_EQ(testing_support::WarningsAndErrors(log), "") << level << " seed " << seed;
        ASSERT_EQ(r.report.attempts.size(), 1u) << level << " seed " << seed;
        const playbot::AttemptReport& a = r.report.attempts.front();
        EXPECT_EQ(a.level, level);
        if (a.result == playbot::AttemptResult::Win) {
            EXPECT_LE(a.time, kAttemptSeconds);
            EXPECT_GE(a.stars, 1);
            return;
        }
        // Kept so that a complete failure can tell how each seed ended.
        attempts.push_back(fmt::format("seed {}: {} after {:.1f} s: {}", seed,
                                       playbot::ToString(a.result), a.time, a.cause));
    }
    std::string causes;
    for (const std::string& line : attempts) causes += "\n  " + line;
    FAIL() << "The bot did not win " << level << " in five attempts:" << causes;
}

INSTANTIATE_TEST_SUITE_P(Loop, BotWinsLevel, ::testing::Values(1, 2, 3, 4, 5),
                         [](const auto& info) { return "Level_" + std::to_string(info.param); });

}  // namespace
