/*
 * Plays one session of bot levels in this process and judges it afterwards. Hooks called by the
 * session sample memory and drain the log capture as attempts end. Once the session is over, the
 * attempt reports are replayed into the record the game should have saved, and that is compared
 * with the one read from its preference database. Broken expectations become lines of text in the
 * failures, and Summary turns figures and failures into the printed report. The data folder must
 * last until the record has been read, so it is removed at the end.
 */
#include "tools/soak/soak_run.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/store/sqlite_preference_store.h"
#include "game/shell/main_script.h"
#include "tools/playbot/bot_session.h"

namespace soak {

namespace fs = std::filesystem;
using playbot::AttemptReport;
using playbot::AttemptResult;
using playbot::RunReport;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// The resident set of this process now. [Units: MiB]
double ResidentMb() {
    // The first two fields of statm are the total and resident sizes in pages: 51200 resident
    // pages of 4096 bytes make 200 MiB. An unreadable file gives 0, which the callers treat as "no
    // figure".
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
}

// The most this process has had resident so far (VmHWM). [Units: MiB]
double PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        // The rest of the line after the six characters of the label: blanks, then the figure in
        // kB, so 204800 becomes 200 MiB.
        std::istringstream fields(line.substr(6));
        double kb = 0;
        fields >> kb;
        return kb / 1024.0;
    }
    return 0;
}

// Heap bytes in use now (allocated and not yet freed). [Units: MiB]
double HeapInUseMb() {
    const struct mallinfo2 info = mallinfo2();
    // Large blocks that malloc maps directly are counted in hblkhd and not in uordblks, so both
    // are needed.
    return static_cast<double>(info.uordblks + info.hblkhd) / kMiB;
}

// Sorts the warnings and errors of a log capture into the allowed ones and the
// rest.
class LogTally {
  public:
    // Keeps a reference to the list, not a copy: it must outlive the tally.
    explicit LogTally(const std::vector<AllowedLogLine>& allowed) : allowedLog_(allowed) {}
    // Can be called again and again: it empties the capture at the end, so no entry is counted
    // twice. Allowed texts are matched as substrings, for warnings and errors alike, and the first
    // match wins. The count goes under the allowed text and not the full line, so lines that
    // differ only around it fold into one, and Summary can find the reason that belongs to it.
    void Take(engine::LogCapture& capture) {
        for (const engine::LogEntry& e : capture.Entries()) {
            if (e.level == engine::LogLevel::Info) continue;
            const auto allowed = std::find_if(
                allowedLog_.begin(), allowedLog_.end(),
                [&](const AllowedLogLine& a) { return e.text.find(a.text) != std::string::npos; });
            if (allowed != allowedLog_.end())
                ++allowed_[allowed->text];
            else if (e.level == engine::LogLevel::Warning)
                ++warnings_[e.text];
            else
                ++errors_[e.text];
        }
        capture.Clear();
    }
    void Into(SoakResult& r) const {
        r.allowed = Lines(allowed_);
        r.errors = Lines(errors_);
        r.warnings = Lines(warnings_);
    }

  private:
    static std::vector<LogLine> Lines(const std::map<std::string, int>& m) {
        std::vector<LogLine> out;
        for (const auto& [text, count] : m) out.push_back({text, count});
        // The map yields the texts in sorted order and the stable sort keeps that order among
        // equal counts, so the list comes out the same for the same counts.
        std::stable_sort(out.begin(), out.end(),
                         [](const LogLine& a, const LogLine& b) { return a.count > b.count; });
        return out;
    }
    const std::vector<AllowedLogLine>& allowedLog_;
    std::map<std::string, int> allowed_, errors_, warnings_;
};

// Opens the database in the data folder, so it has to run before RunSoak removes a temporary one.
Record ReadRecord(const fs::path& dataDir) {
    // The keys of the record's first four fields, in the order the record takes them.
    engine::SqlitePreferenceStore store((dataDir / "prefs.db").string());
    Record r;
    r.level = store.GetInt("0", -1);
    r.levelAnalytic = store.GetInt("1", -1);
    r.levelCountAnalytic = store.GetInt("2", -1);
    r.coins = store.GetInt("3", -1);
    return r;
}

std::string ToString(const Record& r) {
    return fmt::format("Level {}, LevelAnalytic {}, LevelCountAnalytic {}, Coins {}", r.level,
                       r.levelAnalytic, r.levelCountAnalytic, r.coins);
}

// Each attempt played the level due after the one before: the next after a
// win (wrapping after the last), the same after a loss; the first is Level_1.
void CheckSequence(const RunReport& report, int levelsCount, std::vector<std::string>& failures) {
    int due = 1;
    for (const AttemptReport& a : report.attempts) {
        const std::string name = "Level_" + std::to_string(due);
        if (a.level != name) {
            failures.push_back(
                fmt::format("attempt {} played {} where the shell was due to load {}", a.attempt,
                            a.level, name));
            // Stops at the first mismatch, since every later attempt would be held against a level
            // that is no longer the one due.
            return;
        }
        // With 5 levels, a win on 4 makes 5 due and a win on 5 makes 1 due. A timeout leaves the
        // level as it is, just like a loss.
        if (a.result == AttemptResult::Win) due = due % levelsCount + 1;
    }
}

}  // namespace

// Replays the attempts on a fresh record. Timed-out and unfinished attempts change nothing, and
// coins count for wins alone.
Record ExpectedRecord(const RunReport& report, int levelsCount) {
    Record r;
    for (const AttemptReport& a : report.attempts) {
        if (a.result == AttemptResult::Win) {
            // Wraps after the last level: with 5 levels, 5 % 5 + 1 = 1. The lower bound of 1
            // avoids a division by zero.
            r.level = r.level % std::max(1, levelsCount) + 1;
            r.coins += a.coins;
            // A win marked as a hub one moves the level on and pays its coins, but leaves both
            // analytic counters alone.
            if (!a.hub) {
                ++r.levelAnalytic;
                ++r.levelCountAnalytic;
            }
        } else if (a.result == AttemptResult::Lose) {
            ++r.levelCountAnalytic;
        }
    }
    return r;
}

SoakResult RunSoak(const SoakSettings& settings) {
    SoakResult result;
    const bool ownDir = settings.dataDir.empty();
    const fs::path dir = ownDir
                             ? fs::temp_directory_path() / fmt::format("zorelle-soak-{}", getpid())
                             : fs::path(settings.dataDir);
    std::error_code ec;
    // The expected record is counted from a fresh start, so progress saved by an earlier run would
    // make the comparison fail. This empties a folder named by the caller as well.
    fs::remove_all(dir, ec);

    LogTally tally(settings.allowedLog);
    auto capture = std::make_unique<engine::LogCapture>();
    // Used when no shell is found just before shutdown.
    int levelsCount = 5;
    // Number of ended attempts already sampled; it lets the frame hook act once per attempt.
    int seen = 0;

    playbot::SessionSettings s;
    s.dataDir = dir.string();
    s.seed = settings.seed;
    s.dt = settings.dt;
    s.bot.attempts = std::max(1, settings.levels);
    s.bot.attemptSeconds = settings.attemptSeconds;
    s.bot.hubEvery = std::max(0, settings.hubEvery);
    s.bot.finishLastEndScreen = true;
    // A level the bot is stuck in is started again, as a player would restart the game.
    s.bot.reloadAfterTimeout = true;
    // The hooks hold references to the locals of this function, which is sound because RunSession
    // calls them before it returns.
    s.afterFrame = [&](const playbot::PlayBot& bot) {
        const int ended = bot.AttemptsEnded();
        if (ended == seen) return;
        seen = ended;
        // All taken at the same moment of an attempt: its end screen just shown.
        const double rss = ResidentMb();
        result.rssByAttempt.push_back(rss);
        result.heapByAttempt.push_back(HeapInUseMb());
        // Growth is measured from this level and not from the start, so what is loaded in the
        // first levels does not count as growth. A run that ends early never takes the end sample.
        if (ended == settings.memoryMarkLevel) result.rssMarkMb = rss;
        if (ended == s.bot.attempts) result.rssEndMb = rss;
        tally.Take(*capture);
        if (settings.onAttempt) {
            const RunReport so_far = bot.Report();
            // The count already includes the attempt that just ended, so its report is at index
            // ended - 1.
            settings.onAttempt(so_far.attempts[static_cast<size_t>(ended) - 1]);
        }
    };
    // The level count is read while the shell can still be reached; the sequence and record checks
    // need it after the session.
    s.beforeShutdown = [&] {
        if (game::MainScript* shell = game::MainScript::Instance.Get())
            levelsCount = shell->LevelsCount;
    };

    const playbot::SessionResult session = playbot::RunSession(s);
    // Takes the lines logged since the last ended attempt, those of the shutdown included.
    tally.Take(*capture);
    capture.reset();
    // The kernel's peak lags its resident count a little; never report a peak under a sample.
    result.peakMb = std::max({PeakResidentMb(), result.rssMarkMb, result.rssEndMb});
    result.started = session.started;
    result.error = session.error;
    result.report = session.report;
    tally.Into(result);

    std::vector<std::string>& fail = result.failures;
    // Without a session there is nothing to hold the other checks against, so this is the one
    // failure reported.
    if (!result.started) {
        fail.push_back("the game did not start: " + result.error);
        if (ownDir) fs::remove_all(dir, ec);
        return result;
    }

    const RunReport& rep = result.report;
    // The same lower bound as the number of attempts given to the bot; the two must agree.
    const int wanted = std::max(1, settings.levels);
    if (static_cast<int>(rep.attempts.size()) != wanted)
        fail.push_back(fmt::format("{} attempts were played of {}", rep.attempts.size(), wanted));
    // A timeout is not a failure here: the bot may get stuck and start the level again. Summary
    // still counts it.
    for (const AttemptReport& a : rep.attempts)
        if (a.result == AttemptResult::Unfinished)
            fail.push_back(fmt::format("attempt {} ({}) ended {}: {}", a.attempt, a.level,
                                       playbot::ToString(a.result), a.cause));
    if (settings.hubEvery > 0) {
        // Whole division: 7 wins with a visit at every 3rd make 2 visits due. With hubEvery at 0
        // the check is left out.
        const int due = rep.Wins() / settings.hubEvery;
        if (rep.HubVisits() != due)
            fail.push_back(
                fmt::format("{} hub visits after {} wins, where every {}th win visits it",
                            rep.HubVisits(), rep.Wins(), settings.hubEvery));
    }
    CheckSequence(rep, levelsCount, fail);

    // One failure for each distinct text, however often it was logged. Allowed lines are kept
    // apart and do not fail the run.
    for (const LogLine& e : result.errors)
        fail.push_back(fmt::format("error in the log ({}x): {}", e.count, e.text));
    for (const LogLine& w : result.warnings)
        fail.push_back(fmt::format("warning in the log ({}x): {}", w.count, w.text));

    result.expected = ExpectedRecord(rep, levelsCount);
    result.saved = ReadRecord(dir);
    if (!(result.saved == result.expected))
        fail.push_back(fmt::format("the saved record ({}) disagrees with the reports ({})",
                                   ToString(result.saved), ToString(result.expected)));

    if (settings.checkMemory) {
        // Growth needs both samples and a run longer than the mark; a shorter run is held to the
        // peak limit alone.
        if (result.rssMarkMb > 0 && result.rssEndMb > 0 && wanted > settings.memoryMarkLevel) {
            // A share of the value at the mark: from 400 to 430 MiB is 430 / 400 - 1 = 0.075, or
            // 7.5 %.
            const double growth = result.rssEndMb / result.rssMarkMb - 1.0;
            if (growth > settings.memoryGrowthLimit)
                fail.push_back(
                    fmt::format("resident memory grew {:.1f} % from level {} ({:.1f} MiB) to the "
                                "end ({:.1f} MiB); "
                                "{:.0f} % allowed",
                                growth * 100, settings.memoryMarkLevel, result.rssMarkMb,
                                result.rssEndMb, settings.memoryGrowthLimit * 100));
        }
        if (result.peakMb > settings.peakLimitMb)
            fail.push_back(fmt::format("peak resident memory {:.1f} MiB is over {:.0f} MiB",
                                       result.peakMb, settings.peakLimitMb));
    }
    if (ownDir) fs::remove_all(dir, ec);
    return result;
}

std::string Summary(const SoakResult& r, const SoakSettings& settings) {
    std::string out;
    const RunReport& rep = r.report;
    int timeouts = 0;
    // The comparison adds 1 for each timeout. What is left after wins, losses and timeouts is
    // printed as unfinished.
    for (const AttemptReport& a : rep.attempts) timeouts += a.result == AttemptResult::Timeout;
    out += fmt::format(
        "levels played   {} (wins {}, losses {}, timed out {}, unfinished {}), hub visits {}\n",
        rep.attempts.size(), rep.Wins(), rep.Losses(), timeouts,
        rep.attempts.size() - static_cast<size_t>(rep.Wins() + rep.Losses() + timeouts),
        rep.HubVisits());
    out += fmt::format(
        "game time       {:.1f} s over {} frames in {:.1f} s of wall clock: {:.0f} game s per s\n",
        rep.gameSeconds, rep.frames, rep.wallSeconds, rep.Speed());
    const auto mb = [](double v) {
        return v > 0 ? fmt::format("{:.1f} MiB", v) : std::string("-");
    };
    std::string growth = "-";
    // A missing sample is 0 and would make the ratio meaningless, so the dash stays.
    if (r.rssMarkMb > 0 && r.rssEndMb > 0)
        growth = fmt::format("{:+.1f} %", (r.rssEndMb / r.rssMarkMb - 1.0) * 100);
    out += fmt::format("memory          after level {}: {}, at the end: {} ({}), peak {}{}\n",
                       settings.memoryMarkLevel, mb(r.rssMarkMb), mb(r.rssEndMb), growth,
                       mb(r.peakMb), settings.checkMemory ? "" : " (not checked in this build)");
    if (!r.rssByAttempt.empty()) {
        // Enough points to tell a leak's steady slope from a heap that settles.
        std::string curve;
        const size_t n = r.rssByAttempt.size();
        const auto point = [&](size_t level) {
            // Levels count from 1 and the samples from 0. Where there is no heap sample, 0 is
            // printed.
            const double heap = level <= r.heapByAttempt.size() ? r.heapByAttempt[level - 1] : 0;
            return fmt::format(" {}: {:.1f} ({:.1f})", level, r.rssByAttempt[level - 1], heap);
        };
        // Fixed points below the last level, which is then added on its own so that it shows
        // exactly once: 50 levels give 1, 10, 25 and 50.
        for (const size_t level : {1, 10, 25, 50, 75, 100, 125, 150, 175})
            if (level < n) curve += point(level) + ",";
        curve += point(n);
        out += fmt::format("memory by level{} MiB resident (heap in use)\n", curve);
    }
    out += fmt::format("saved record    {}\n", ToString(r.saved));
    out += fmt::format("expected        {}\n", ToString(r.expected));
    const auto list = [&](const char* title, const std::vector<LogLine>& lines) {
        if (lines.empty()) {
            // Padded to 16 characters so that "none" lines up with the figures above.
            out += fmt::format("{:<16}none\n", title);
            return;
        }
        out += fmt::format("{}\n", title);
        for (const LogLine& l : lines) {
            out += fmt::format("  {:>5}x  {}\n", l.count, l.text);
            // Compares whole texts, which works because LogTally files allowed lines under the
            // text of their entry.
            for (const AllowedLogLine& a : settings.allowedLog)
                if (l.text == a.text) out += fmt::format("          (allowed: {})\n", a.why);
        }
    };
    list("allowed lines", r.allowed);
    list("errors", r.errors);
    list("warnings", r.warnings);
    if (r.Passed()) {
        out += "PASSED\n";
    } else {
        out += "FAILED\n";
        for (const std::string& f : r.failures) out += "  - " + f + "\n";
    }
    return out;
}

}  // namespace soak
