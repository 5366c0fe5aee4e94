// Plays each level with each bot style over a number of seeds, headless, one
// attempt per run in a fresh data folder, and prints a table per level and
// style for docs/levels.md: win rate, mean stars of the wins, and screams,
// jams and kicks per attempt. With --json every run's report line goes to
// standard error as well.
//
//   zorelle_playbot_table [--levels Level_1,Level_2] [--bot-style chase[,coins]]
//                         [--seeds N] [--first-seed K] [--dt S] [--json] [--trace S]
// --trace S logs the bot's plan and, every S game seconds, where everyone is.

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/log.h"
#include "tools/playbot/bot_session.h"
#include "tools/playbot/play_bot.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

struct Row {
    int runs = 0, wins = 0, stars = 0, screams = 0, jams = 0, kicks = 0, escaped = 0;
};

int Usage(const char* program, const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: %s [--levels L1,L2] [--bot-style careful,chase,coins] [--seeds N]\n"
                 "       [--first-seed K] [--dt S] [--json] [--trace S]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> levels{"Level_1", "Level_2", "Level_3", "Level_4", "Level_5"};
    std::vector<playbot::BotStyle> styles{playbot::BotStyle::Careful, playbot::BotStyle::Chase,
                                          playbot::BotStyle::Coins};
    int seeds = 3;
    uint64_t firstSeed = 1;
    float dt = 1.0f / 60.0f;
    bool json = false;
    float trace = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--json") {
            json = true;
        } else if (a == "--trace" && hasValue) {
            trace = std::strtof(argv[++i], nullptr);
        } else if (a == "--levels" && hasValue) {
            levels = Split(argv[++i]);
        } else if (a == "--bot-style" && hasValue) {
            styles.clear();
            for (const std::string& s : Split(argv[++i])) {
                playbot::BotStyle style;
                if (!playbot::ParseBotStyle(s, style))
                    return Usage(argv[0], "--bot-style takes careful, chase or coins, not " + s);
                styles.push_back(style);
            }
        } else if (a == "--seeds" && hasValue) {
            seeds = std::atoi(argv[++i]);
            if (seeds < 1) return Usage(argv[0], "--seeds takes a whole number >= 1");
        } else if (a == "--first-seed" && hasValue) {
            firstSeed = std::strtoull(argv[++i], nullptr, 10);
        } else if (a == "--dt" && hasValue) {
            dt = std::strtof(argv[++i], nullptr);
            if (!(dt > 0 && dt <= 1)) return Usage(argv[0], "--dt takes seconds in (0, 1]");
        } else {
            return Usage(argv[0], "unknown or incomplete option " + a);
        }
    }
    // The log goes to standard error only when the bot's trace is asked for.
    engine::Log::SetStderr(trace > 0);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / fmt::format("zr_bot_table_{}", ::getpid());

    fmt::print(
        "| level | style | win rate | stars (wins) | screams | jams | kicks | chases escaped |\n");
    fmt::print("|---|---|---|---|---|---|---|---|\n");
    for (const std::string& level : levels)
        for (playbot::BotStyle style : styles) {
            Row row;
            for (int k = 0; k < seeds; ++k) {
                const uint64_t seed = firstSeed + static_cast<uint64_t>(k);
                playbot::SessionSettings s;
                s.dataDir =
                    (scratch / fmt::format("{}_{}_{}", level, ToString(style), seed)).string();
                s.scene = level;
                s.seed = seed;
                s.dt = dt;
                s.bot.attempts = 1;
                s.bot.finishLastEndScreen = false;
                s.bot.pilot = playbot::PilotFor(style);
                s.bot.traceSeconds = trace;
                const playbot::SessionResult r = playbot::RunSession(s);
                if (!r.started) {
                    std::fprintf(stderr, "%s: the game did not start: %s\n", level.c_str(),
                                 r.error.c_str());
                    return 1;
                }
                if (json)
                    std::fprintf(stderr, "%s %s %s\n", level.c_str(), ToString(style),
                                 playbot::ToJson(r.report).c_str());
                for (const playbot::AttemptReport& a : r.report.attempts) {
                    ++row.runs;
                    const bool won = a.result == playbot::AttemptResult::Win;
                    row.wins += won;
                    row.stars += won ? a.stars : 0;
                    row.screams += a.screams;
                    row.jams += a.jams;
                    row.kicks += a.kicks;
                    row.escaped += a.chasesEscaped;
                }
            }
            const double n = std::max(row.runs, 1);
            fmt::print("| {} | {} | {}/{} | {} | {:.1f} | {:.1f} | {:.1f} | {:.1f} |\n", level,
                       ToString(style), row.wins, row.runs,
                       row.wins ? fmt::format("{:.1f}", static_cast<double>(row.stars) / row.wins)
                                : std::string("-"),
                       row.screams / n, row.jams / n, row.kicks / n, row.escaped / n);
            std::fflush(stdout);
        }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return 0;
}
