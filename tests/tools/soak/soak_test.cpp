// The soak run's checks, and a short soak through the shell: a few levels in a
// row with a visit of the hub.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "tools/playbot/bot_report.h"
#include "tools/soak/soak_jobs.h"
#include "tools/soak/soak_run.h"

namespace {

using playbot::AttemptReport;
using playbot::AttemptResult;
using playbot::RunReport;

// Builds an attempt with just the fields the record and the hub count are tested on; the rest keep
// their defaults.
AttemptReport Attempt(AttemptResult result, int coins, bool hub = false) {
    AttemptReport a;
    a.result = result;
    a.coins = coins;
    a.hub = hub;
    return a;
}

// The expected numbers show how a record moves. The first is the level to play, the last the coins
// of won attempts. A win by next raises the first three, a loss only the third, and its coins are
// dropped.
TEST(SoakRecord, FollowsTheShellsCountersForWinsLossesAndHubVisits) {
    struct Case {
        const char* what;
        std::vector<AttemptReport> attempts;
        soak::Record expected;
    };
    const auto W = AttemptResult::Win;
    const auto L = AttemptResult::Lose;
    const std::vector<Case> cases = {
        {"a fresh record", {}, {1, 1, 1, 0}},
        {"a win by next", {Attempt(W, 3)}, {2, 2, 2, 3}},
        {"a loss", {Attempt(L, 2)}, {1, 1, 2, 0}},
        {"a win left for the hub counts only the level", {Attempt(W, 4, true)}, {2, 1, 1, 4}},
        {"five wins wrap to the first level",
         {Attempt(W, 1), Attempt(W, 1), Attempt(W, 1), Attempt(W, 1), Attempt(W, 1)},
         {1, 6, 6, 5}},
        {"the hub after the last level wraps too",
         {Attempt(W, 0), Attempt(W, 0), Attempt(L, 0), Attempt(W, 0), Attempt(W, 0),
          Attempt(W, 2, true)},
         {1, 5, 6, 2}},
    };
    // The 5 is the number of levels after which the first number wraps to 1. In the last case the
    // wins and the loss lead to 5, 5, 6 before the final win, which goes to the hub: the level
    // wraps to 1, the other two stay, and its 2 coins are added.
    for (const Case& c : cases) {
        RunReport r;
        r.attempts = c.attempts;
        EXPECT_EQ(soak::ExpectedRecord(r, 5), c.expected) << c.what;
    }
}

// The hub flag is written for every attempt, false included, so a reader of the line need not
// treat a missing field as no visit.
TEST(SoakReport, AttemptLinesTellWhichWinsWentThroughTheHub) {
    RunReport r;
    r.attempts = {Attempt(AttemptResult::Win, 2, true), Attempt(AttemptResult::Lose, 0)};
    EXPECT_EQ(r.HubVisits(), 1);
    EXPECT_EQ(r.Losses(), 1);
    const auto j = nlohmann::json::parse(playbot::ToJson(r));
    EXPECT_EQ(j["hubVisits"], 1);
    EXPECT_EQ(j["attempts"][0]["hub"], true);
    EXPECT_EQ(j["attempts"][1]["hub"], false);
}

TEST(SoakRun, SixLevelsWithAHubVisitKeepTheLogCleanAndTheRecordInStep) {
    engine::Log::SetStderr(false);
    soak::SoakSettings s;
    s.levels = 6;
    s.hubEvery = 1;  // every win goes through the hub: at least the first level is won
    s.seed = 7;
    s.checkMemory = false;  // a handful of levels says nothing of growth
    const soak::SoakResult r = soak::RunSoak(s);
    engine::Log::SetStderr(true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.Passed()) << soak::Summary(r, s);
    // The levels setting counts attempts, not different levels, so a level played again after a
    // loss uses up one of the six.
    EXPECT_EQ(r.report.attempts.size(), 6u);
    EXPECT_GE(r.report.HubVisits(), 1);
    EXPECT_EQ(r.saved, r.expected);
}

// A timeout is neither a win nor a loss to the record: a loss would have raised the third number
// to 2, while here all four stay as in a fresh record. The run itself still passes.
TEST(SoakRun, ALevelPastItsTimeIsLoadedAgainAndLeavesTheRecordAlone) {
    engine::Log::SetStderr(false);
    soak::SoakSettings s;
    s.levels = 2;
    s.hubEvery = 0;
    s.attemptSeconds = 2;  // far too short to win
    s.checkMemory = false;
    const soak::SoakResult r = soak::RunSoak(s);
    engine::Log::SetStderr(true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(r.Passed()) << soak::Summary(r, s);
    ASSERT_EQ(r.report.attempts.size(), 2u);
    for (const AttemptReport& a : r.report.attempts) {
        EXPECT_EQ(a.result, AttemptResult::Timeout);
        EXPECT_EQ(a.level, "Level_1");
    }
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(r.saved, (soak::Record{1, 1, 1, 0}));
}

// The same warning is provoked in both rounds, and only the allowed list differs. One level means
// one attempt, so the callback logs once and the counts below must be 1.
TEST(SoakRun, AnyWarningFailsTheRunUnlessTheCallerProvokedAndAllowedIt) {
    struct Case {
        const char* what;
        bool allow;
    };
    for (const Case c : {Case{"not allowed", false}, Case{"allowed", true}}) {
        engine::Log::SetStderr(false);
        soak::SoakSettings s;
        s.levels = 1;
        s.hubEvery = 0;
        s.attemptSeconds = 2;
        s.checkMemory = false;
        s.onAttempt = [](const AttemptReport&) { engine::Log::Warning("Provoked by the test"); };
        // A part of the message is enough to match it; the second string is the reason for
        // allowing it.
        if (c.allow) s.allowedLog.push_back({"Provoked by", "the test logs it at every attempt"});
        const soak::SoakResult r = soak::RunSoak(s);
        // Switched back on before the assertions, since a failed ASSERT leaves the test at once
        // and would keep the log silent for the tests after it.
        engine::Log::SetStderr(true);
        ASSERT_TRUE(r.started) << r.error;
        EXPECT_EQ(r.Passed(), c.allow) << c.what << "\n" << soak::Summary(r, s);
        // An allowed message is not dropped: it moves from the warnings to the allowed list, with
        // its count.
        if (c.allow) {
            ASSERT_EQ(r.allowed.size(), 1u) << c.what;
            EXPECT_EQ(r.allowed[0].count, 1);
            EXPECT_TRUE(r.warnings.empty());
        } else {
            ASSERT_EQ(r.warnings.size(), 1u) << c.what;
            EXPECT_EQ(r.warnings[0].text, "Provoked by the test");
            ASSERT_EQ(r.failures.size(), 1u);
            EXPECT_NE(r.failures[0].find("warning in the log (1x): Provoked by the test"),
                      std::string::npos)
                << r.failures[0];
        }
    }
}

}  // namespace

// Three levels shared by two processes: one plays two, the other one, each
// from its own fresh record, and the merged result holds all three attempts
// and passes with both jobs' checks.
TEST(SoakJobs, LevelsSharedAmongProcessesComeBackAsOneCheckedRun) {
    soak::SoakSettings settings;
    settings.levels = 3;
    settings.hubEvery = 0;
    settings.checkMemory = false;
    soak::JobsSettings jobs;
    jobs.jobs = 2;
    jobs.program = ZR_SOAK_PROGRAM;
    const soak::SoakResult r = soak::RunSoakJobs(settings, jobs);
    ASSERT_TRUE(r.Passed()) << soak::Summary(r, settings);
    // Attempts are merged in job order: indexes 0 and 1 come from the first job, index 2 from the
    // second.
    ASSERT_EQ(r.report.attempts.size(), 3u);
    EXPECT_EQ(r.report.attempts[0].level, "Level_1");
    EXPECT_EQ(r.report.attempts[2].level, "Level_1");  // the second job's first
    EXPECT_GT(r.report.gameSeconds, 0);
    EXPECT_GT(r.report.Speed(), 0);
    EXPECT_EQ(r.saved, r.expected);

    // A job that cannot run fails the merged run and says which.
    jobs.program = "/nonexistent/zorelle_soak";
    // The settings are unchanged, so the missing program alone makes this run fail.
    const soak::SoakResult broken = soak::RunSoakJobs(settings, jobs);
    EXPECT_FALSE(broken.Passed());
    ASSERT_FALSE(broken.failures.empty());
    EXPECT_NE(broken.failures[0].find("job 0"), std::string::npos) << broken.failures[0];
}
