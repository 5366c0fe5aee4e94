// End to end, headless, as the app boots: input alone (the playtest bot's
// taps and stick) plays Level_1 to the key and coins past its monster, walks
// Zorelle into the exit, sees the win screen and presses next; Level_2 is
// loaded, the coins are in prefs.db and the outbox holds the level's win. The
// monster can catch a careful player too, so the first win of the seeded
// attempts is the one looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/store/sqlite_preference_store.h"
#include "game/save/sdata.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/win_ui.h"
#include "game/world/game_script.h"
#include "tests/harness/clean_log.h"
#include "tools/playbot/bot_session.h"

namespace {

namespace fs = std::filesystem;

TEST(PlayableLevel1, InputAloneWinsItAndTheNextLevelStartsWithTheCoinsSavedAndTheWinReported) {
    engine::Log::SetStderr(false);
    std::string levelAfter;
    bool winScreenAfter = true;
    std::string coinsKey;
    int savedLevelAfter = 0;
    fs::path dir;
    playbot::SessionResult r;
    std::string losses;
    for (const uint64_t seed : {7, 11, 23, 42, 99}) {
        dir = fs::temp_directory_path() /
              ("zr_e2e_level1_" + std::to_string(getpid()) + "_" + std::to_string(seed));
        fs::remove_all(dir);
        playbot::SessionSettings s;
        s.dataDir = dir.string();
        s.scene = "Level_1";
        s.seed = seed;
        s.bot.attempts = 1;
        s.bot.finishLastEndScreen = true;  // let the reward land and press next
        s.beforeShutdown = [&] {
            levelAfter.clear();
            if (game::GameScript* gs = game::GameScript::Instance.Get())
                if (gs->IsPlaying && gs->gameObject()->scene())
                    levelAfter = gs->gameObject()->scene()->name();
            game::MainScript* main = game::MainScript::Instance.Get();
            game::WinUI* win = main && main->UI ? main->UI->winUI.Get() : nullptr;
            winScreenAfter = win && win->Container && win->Container->activeInHierarchy();
            coinsKey = game::SLS::Data().Coins.key();
            savedLevelAfter = game::SLS::Data().Level.Value();
        };
        engine::LogCapture log;
        r = playbot::RunSession(s);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(testing_support::WarningsAndErrors(log), "") << "seed " << seed;
        ASSERT_EQ(r.report.attempts.size(), 1u);
        const playbot::AttemptReport& a = r.report.attempts.front();
        if (a.result == playbot::AttemptResult::Win) break;
        losses += "\n  seed " + std::to_string(seed) + ": " + a.cause;
        fs::remove_all(dir);
    }
    const playbot::AttemptReport& a = r.report.attempts.front();

    // The key, coins, Zorelle into the exit, the win screen.
    EXPECT_EQ(a.level, "Level_1");
    ASSERT_EQ(a.result, playbot::AttemptResult::Win) << "no win in five attempts:" << losses;
    EXPECT_TRUE(a.key);
    EXPECT_GE(a.coinsInLevel, 5);
    EXPECT_GE(a.coins, 1);
    EXPECT_GE(a.stars, 1);

    // Next was pressed: the screen went and the shell loaded the next level.
    EXPECT_FALSE(winScreenAfter);
    EXPECT_EQ(levelAfter, "Level_2");
    EXPECT_EQ(savedLevelAfter, 2);

    // The coins are in the preference store on disk, read back after the game closed it.
    {
        engine::SqlitePreferenceStore store((dir / "prefs.db").string());
        ASSERT_EQ(store.Outcome(), engine::StoreOpenOutcome::Opened);
        EXPECT_EQ(store.GetInt(coinsKey, -1), a.coins);
    }

    // The report outbox holds the level's finish as a win.
    std::ifstream outbox(dir / "analytics" / "report.jsonl");
    ASSERT_TRUE(outbox) << "no analytics outbox";
    int wins = 0;
    for (std::string line; std::getline(outbox, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        if (j.value("event", "") == "level_finish" && j["params"].value("result", "") == "win" &&
            j["params"].value("level_number", 0) == 1)
            ++wins;
    }
    EXPECT_EQ(wins, 1);
    fs::remove_all(dir);
}

}  // namespace
