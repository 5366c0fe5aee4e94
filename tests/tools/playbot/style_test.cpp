// The bot's styles on Level_2, whose guard watches the way to the exit: the
// careful bot sneaks past unseen, the chase bot walks in the open and is
// screamed at, and the report counts what the monster did.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "engine/core/log.h"
#include "tools/playbot/bot_session.h"
#include "tools/playbot/play_bot.h"

namespace {

namespace fs = std::filesystem;

// Plays one attempt of Level_2 with a fixed seed and returns its report. The function returns a
// value, so it cannot use ASSERT_*: a failed start is recorded by EXPECT_TRUE, and the caller gets
// a default report if no attempt was made.
playbot::AttemptReport PlayLevel2(playbot::BotStyle style) {
    engine::Log::SetStderr(false);
    // Style and process id in the name keep runs side by side out of each other's data. The folder
    // is cleared before the run too, as an earlier process with the same id may have left one.
    const fs::path dir = fs::temp_directory_path() /
                         fmt::format("zr_playbot_style_{}_{}", ToString(style), getpid());
    fs::remove_all(dir);
    playbot::SessionSettings s;
    s.dataDir = dir.string();
    s.scene = "Level_2";
    s.seed = 7;
    s.bot.attempts = 1;
    s.bot.attemptSeconds = 120;
    s.bot.finishLastEndScreen = false;
    s.bot.pilot = playbot::PilotFor(style);
    const playbot::SessionResult r = playbot::RunSession(s);
    fs::remove_all(dir);
    engine::Log::SetStderr(true);
    EXPECT_TRUE(r.started) << r.error;
    return r.report.attempts.empty() ? playbot::AttemptReport{} : r.report.attempts.front();
}

TEST(BotStyles, TheCarefulBotWinsUnseen) {
    const playbot::AttemptReport a = PlayLevel2(playbot::BotStyle::Careful);
    EXPECT_EQ(a.result, playbot::AttemptResult::Win) << a.cause;
    EXPECT_EQ(a.screams, 0);
    EXPECT_EQ(a.kicks, 0);
}

// Only the scream is asked for; whether this attempt is won or lost does not matter here.
TEST(BotStyles, TheChaseBotIsSeenAndTheScreamIsCounted) {
    const playbot::AttemptReport a = PlayLevel2(playbot::BotStyle::Chase);
    EXPECT_GE(a.screams, 1) << "walking in the open, the pair is spotted";
}

// Each style's name must parse back to the same style, and an unknown name must be refused through
// the return value.
TEST(BotStyles, StylesAreNamedOnTheCommandLine) {
    for (playbot::BotStyle s :
         {playbot::BotStyle::Careful, playbot::BotStyle::Chase, playbot::BotStyle::Coins}) {
        playbot::BotStyle parsed = playbot::BotStyle::Careful;
        EXPECT_TRUE(playbot::ParseBotStyle(ToString(s), parsed));
        EXPECT_EQ(parsed, s);
    }
    playbot::BotStyle parsed;
    EXPECT_FALSE(playbot::ParseBotStyle("reckless", parsed));
    EXPECT_TRUE(playbot::PilotFor(playbot::BotStyle::Coins).riskyCoins);
    EXPECT_FALSE(playbot::PilotFor(playbot::BotStyle::Chase).sneak);
}

}  // namespace
