// The bot's report line.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tools/playbot/bot_report.h"

namespace {

// Writes one win and one loss through ToJson and reads the line back. The win count is never set
// here, so it must come from the attempts' results: 1 of 2.
TEST(BotReport, RunIsOneJsonLineWithEveryAttempt) {
    playbot::RunReport r;
    r.seed = 7;
    r.frames = 600;
    r.gameSeconds = 10;
    r.wallSeconds = 0.5;
    playbot::AttemptReport won;
    won.level = "Level_3";
    won.result = playbot::AttemptResult::Win;
    won.time = 41.234f;
    won.coins = 4;
    won.coinsInLevel = 5;
    won.stars = 3;
    won.key = true;
    won.screams = 2;
    won.jams = 1;
    won.kicks = 1;
    won.chasesEscaped = 1;
    // The copy keeps the win's time, coins and monster counts; only the fields set below tell the
    // two attempts apart.
    playbot::AttemptReport lost = won;
    lost.attempt = 2;
    lost.result = playbot::AttemptResult::Lose;
    lost.stars = 0;
    lost.cause = "caught by Monster_1 (M_2) in Room_1_1";
    r.attempts = {won, lost};

    const std::string line = playbot::ToJson(r);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["seed"], 7);
    EXPECT_EQ(j["wins"], 1);
    // Speed is game time over wall time: 10 s played in 0.5 s gives 20.
    EXPECT_EQ(j["speed"], 20);
    ASSERT_EQ(j["attempts"].size(), 2u);
    EXPECT_EQ(j["attempts"][0]["result"], "win");
    // Times are written to two decimals, 41.234 as 41.23. The comparison is exact, so an unrounded
    // float would fail it.
    EXPECT_EQ(j["attempts"][0]["time"], 41.23);
    EXPECT_EQ(j["attempts"][0]["coins"], 4);
    EXPECT_EQ(j["attempts"][0]["stars"], 3);
    EXPECT_EQ(j["attempts"][0]["cause"], "");
    EXPECT_EQ(j["attempts"][0]["screams"], 2);
    EXPECT_EQ(j["attempts"][0]["jams"], 1);
    EXPECT_EQ(j["attempts"][0]["kicks"], 1);
    EXPECT_EQ(j["attempts"][0]["chasesEscaped"], 1);
    EXPECT_EQ(j["attempts"][1]["result"], "lose");
    EXPECT_EQ(j["attempts"][1]["cause"], "caught by Monster_1 (M_2) in Room_1_1");
}

}  // namespace
