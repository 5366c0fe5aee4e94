// Plays each level with each bot style over a number of seeds, headless, one
// attempt per run in a fresh data folder, and prints a table per level and
// style for docs/levels.md: win rate, mean stars of the wins, and screams,
// jams, kicks and chases escaped per attempt, then what a round of the
// levels pays per style (the coins of each level's wins, added over the
// levels, per seed). With --json every run's report line goes to standard
// error as well.
//
//   zorelle_playbot_table [--levels Level_1,Level_2] [--bot-style chase[,coins]]
//                         [--seeds N] [--first-seed K] [--dt S] [--jobs J]
//                         [--markdown] [--json] [--trace S]
// --markdown prints the whole page (title, the command that made it, what
// the columns mean); --jobs plays that many runs at once, each in a process
// of its own (a session owns the process's runtime); --trace S logs the bot's
// plan and, every S game seconds, where everyone is.

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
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

// One run's figures, as a child process hands them to the table.
struct RunFigures {
    int started = 0;  // 0: the game did not start
    int won = 0, stars = 0, screams = 0, jams = 0, kicks = 0, escaped = 0, coins = 0;
    int coinsInLevel = 0;
};

struct Row {
    int runs = 0, wins = 0, stars = 0, screams = 0, jams = 0, kicks = 0, escaped = 0;
    int threeStars = 0;
    int coinsInLevel = 0;
    // Coins of the wins by seed index (a loss pays nothing).
    std::vector<int> paid;
};

struct Job {
    std::string level;
    playbot::BotStyle style;
    int seedIndex = 0;
    uint64_t seed = 0;
};

int Usage(const char* program, const std::string& error) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: %s [--levels L1,L2] [--bot-style careful,chase,coins] [--seeds N]\n"
                 "       [--first-seed K] [--dt S] [--jobs J] [--markdown] [--json] [--trace S]\n",
                 program);
    return 2;
}

struct Options {
    float dt = 1.0f / 60.0f;
    bool json = false;
    float trace = 0;
    std::filesystem::path scratch;
};

RunFigures Play(const Job& job, const Options& o) {
    playbot::SessionSettings s;
    s.dataDir =
        (o.scratch / fmt::format("{}_{}_{}", job.level, ToString(job.style), job.seed)).string();
    s.scene = job.level;
    s.seed = job.seed;
    s.dt = o.dt;
    s.bot.attempts = 1;
    s.bot.finishLastEndScreen = false;
    s.bot.pilot = playbot::PilotFor(job.style);
    s.bot.traceSeconds = o.trace;
    const playbot::SessionResult r = playbot::RunSession(s);
    std::error_code ignored;
    std::filesystem::remove_all(s.dataDir, ignored);
    RunFigures f;
    if (!r.started) {
        std::fprintf(stderr, "%s: the game did not start: %s\n", job.level.c_str(),
                     r.error.c_str());
        return f;
    }
    f.started = 1;
    if (o.json)
        std::fprintf(stderr, "%s %s %s\n", job.level.c_str(), ToString(job.style),
                     playbot::ToJson(r.report).c_str());
    for (const playbot::AttemptReport& a : r.report.attempts) {
        const bool won = a.result == playbot::AttemptResult::Win;
        f.won += won;
        f.stars += won ? a.stars : 0;
        f.coins += won ? a.coins : 0;
        f.screams += a.screams;
        f.jams += a.jams;
        f.kicks += a.kicks;
        f.escaped += a.chasesEscaped;
        f.coinsInLevel = a.coinsInLevel;
    }
    return f;
}

// Plays the jobs, `jobs` at a time in child processes (1: in this process).
bool PlayAll(const std::vector<Job>& all, int jobs, const Options& o,
             std::vector<RunFigures>& out) {
    out.assign(all.size(), RunFigures{});
    if (jobs <= 1) {
        for (size_t i = 0; i < all.size(); ++i)
            if (!(out[i] = Play(all[i], o)).started) return false;
        return true;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    struct Child {
        pid_t pid;
        int fd;
        size_t job;
    };
    std::vector<Child> running;
    size_t next = 0;
    bool ok = true;
    while (next < all.size() || !running.empty()) {
        while (ok && next < all.size() && static_cast<int>(running.size()) < jobs) {
            int fds[2];
            if (::pipe(fds) != 0) {
                std::fprintf(stderr, "pipe: %s\n", std::strerror(errno));
                ok = false;
                break;
            }
            const pid_t pid = ::fork();
            if (pid < 0) {
                std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
                ::close(fds[0]);
                ::close(fds[1]);
                ok = false;
                break;
            }
            if (pid == 0) {
                ::close(fds[0]);
                const RunFigures f = Play(all[next], o);
                const ssize_t n = ::write(fds[1], &f, sizeof f);
                std::fflush(stderr);
                ::_exit(n == static_cast<ssize_t>(sizeof f) ? 0 : 1);
            }
            ::close(fds[1]);
            running.push_back({pid, fds[0], next++});
        }
        if (running.empty()) break;
        // The oldest first: the table's order does not depend on which ends first.
        Child c = running.front();
        running.erase(running.begin());
        RunFigures f;
        size_t got = 0;
        while (got < sizeof f) {
            const ssize_t n = ::read(c.fd, reinterpret_cast<char*>(&f) + got, sizeof f - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ::close(c.fd);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        if (got != sizeof f || !f.started) {
            std::fprintf(stderr, "%s %s seed %llu: the run ended without its figures\n",
                         all[c.job].level.c_str(), ToString(all[c.job].style),
                         static_cast<unsigned long long>(all[c.job].seed));
            ok = false;
            continue;
        }
        out[c.job] = f;
    }
    return ok;
}

std::string Mean(int sum, int n) {
    return fmt::format("{:.1f}", static_cast<double>(sum) / std::max(n, 1));
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> levels{"Level_1", "Level_2", "Level_3", "Level_4", "Level_5"};
    std::vector<playbot::BotStyle> styles{playbot::BotStyle::Careful, playbot::BotStyle::Chase,
                                          playbot::BotStyle::Coins};
    int seeds = 3;
    uint64_t firstSeed = 1;
    int jobs = 1;
    bool markdown = false;
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--json") {
            o.json = true;
        } else if (a == "--markdown") {
            markdown = true;
        } else if (a == "--trace" && hasValue) {
            o.trace = std::strtof(argv[++i], nullptr);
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
        } else if (a == "--jobs" && hasValue) {
            jobs = std::atoi(argv[++i]);
            if (jobs < 1) return Usage(argv[0], "--jobs takes a whole number >= 1");
        } else if (a == "--dt" && hasValue) {
            o.dt = std::strtof(argv[++i], nullptr);
            if (!(o.dt > 0 && o.dt <= 1)) return Usage(argv[0], "--dt takes seconds in (0, 1]");
        } else {
            return Usage(argv[0], "unknown or incomplete option " + a);
        }
    }
    // The log goes to standard error only when the bot's trace is asked for.
    engine::Log::SetStderr(o.trace > 0);
    o.scratch = std::filesystem::temp_directory_path() / fmt::format("zr_bot_table_{}", ::getpid());

    std::vector<Job> all;
    for (const std::string& level : levels)
        for (playbot::BotStyle style : styles)
            for (int k = 0; k < seeds; ++k)
                all.push_back({level, style, k, firstSeed + static_cast<uint64_t>(k)});
    std::vector<RunFigures> figures;
    const bool ok = PlayAll(all, jobs, o, figures);
    std::error_code ignored;
    std::filesystem::remove_all(o.scratch, ignored);
    if (!ok) return 1;

    std::map<std::pair<std::string, int>, Row> rows;
    for (size_t i = 0; i < all.size(); ++i) {
        Row& row = rows[{all[i].level, static_cast<int>(all[i].style)}];
        const RunFigures& f = figures[i];
        row.paid.resize(static_cast<size_t>(seeds), 0);
        ++row.runs;
        row.wins += f.won;
        row.stars += f.stars;
        row.threeStars += f.won && f.stars >= 3;
        row.screams += f.screams;
        row.jams += f.jams;
        row.kicks += f.kicks;
        row.escaped += f.escaped;
        row.coinsInLevel = f.coinsInLevel;
        row.paid[static_cast<size_t>(all[i].seedIndex)] += f.coins;
    }

    if (markdown) {
        std::string command = "build/release/zorelle_playbot_table";
        for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
        fmt::print("# How the levels play\n\n");
        fmt::print(
            "Made by `{}` (seeds {} to {}): do not edit by hand, run it again after a change to "
            "the levels, the monsters or the bot.\n\n",
            command, firstSeed, firstSeed + static_cast<uint64_t>(seeds) - 1);
        fmt::print(
            "The playtest bot plays each level once per seed and style, headless, from a fresh "
            "saved record:\n\n"
            "- **careful** keeps out of the patrols' sight and leaves coins in rooms they walk;\n"
            "- **chase** sneaks to the key, then walks in the open, lets itself be seen, flees "
            "with Zorelle and jams a door between her and the monster (a crate shoved in once "
            "the leaf hangs shut);\n"
            "- **coins** goes for the coins of three stars, sneaking where it can: the key and "
            "the coins out of the patrols' rooms first, then those of the patrols' rooms where "
            "no monster stands, and no more of them once three stars are held; hunted, it "
            "takes the coins on a way "
            "that keeps Zorelle clear, and goes on with those on its side while a jammed door "
            "holds the monster.\n\n"
            "Per attempt: *win rate* the wins of the seeds; *stars* the mean of the wins, "
            "*3 stars* the wins with all three; *screams* the screams begun (sightings and the "
            "screams of a long pursuit); *jams* a door going from free to jammed; *kicks* door "
            "kicks begun; *chases escaped* the monsters that had pursued Zorelle when the level "
            "was won; *coins paid* the coins of a win (a loss pays none) of the coins in the "
            "level.\n\n");
    }
    fmt::print(
        "| level | style | win rate | stars (wins) | 3 stars | screams | jams | kicks | chases "
        "escaped | coins paid |\n");
    fmt::print("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& level : levels)
        for (playbot::BotStyle style : styles) {
            const Row& row = rows[{level, static_cast<int>(style)}];
            int paid = 0;
            for (int p : row.paid) paid += p;
            fmt::print("| {} | {} | {}/{} | {} | {} | {} | {} | {} | {} | {} of {} |\n", level,
                       ToString(style), row.wins, row.runs,
                       row.wins ? Mean(row.stars, row.wins) : std::string("-"), row.threeStars,
                       Mean(row.screams, row.runs), Mean(row.jams, row.runs),
                       Mean(row.kicks, row.runs), Mean(row.escaped, row.runs), Mean(paid, row.runs),
                       row.coinsInLevel);
        }
    if (markdown)
        fmt::print(
            "\n## What a round pays\n\nThe coins one round of these levels pays, the levels "
            "played once each in a row: the coins of each level's win added over the levels, "
            "per seed.\n\n");
    else
        fmt::print("\n");
    int coinsOfLevels = 0;
    for (const std::string& level : levels)
        coinsOfLevels += rows[{level, static_cast<int>(styles.front())}].coinsInLevel;
    fmt::print("| style | coins per round (mean) | least | most | of the levels' coins |\n");
    fmt::print("|---|---|---|---|---|\n");
    for (playbot::BotStyle style : styles) {
        std::vector<int> round(static_cast<size_t>(seeds), 0);
        for (const std::string& level : levels) {
            const Row& row = rows[{level, static_cast<int>(style)}];
            for (size_t k = 0; k < row.paid.size(); ++k) round[k] += row.paid[k];
        }
        int sum = 0, least = round.front(), most = round.front();
        for (int r : round) {
            sum += r;
            least = std::min(least, r);
            most = std::max(most, r);
        }
        fmt::print("| {} | {} | {} | {} | {} |\n", ToString(style), Mean(sum, seeds), least, most,
                   coinsOfLevels);
    }
    std::fflush(stdout);
    return 0;
}
