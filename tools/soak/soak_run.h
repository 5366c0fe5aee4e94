#pragma once
// The soak run: the playtest bot plays many levels in a row in one process,
// through the shell as a player would (wins advance, losses reload, every few
// wins a visit of the hub), and the run is then checked:
//   - the game started and every attempt ended (a win, a loss, or a time-out
//     after which the level is loaded again, as a restart of the game would; no
//     level that never came);
//   - the log holds no warning and no error at all, beyond the lines the caller
//     provokes on purpose and allows (SoakSettings::allowedLog);
//   - the saved record read back from the data folder's store agrees with the
//     attempts' reports (ExpectedRecord);
//   - each attempt played the level the shell was due to load;
//   - optionally, resident memory after the run is within a bound of the memory
//     after the first few levels, and the peak stays under a ceiling.
// One run at a time (it boots the whole game in this process, see RunSession).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/playbot/bot_report.h"

namespace soak {

struct AllowedLogLine {
    std::string text;  // a part of the line's text
    std::string why;   // what provokes it, for the summary
};

struct SoakSettings {
    int levels = 200;            // [Limit: >= 1] attempts played in a row
    int hubEvery = 5;            // [Limit: >= 0] a hub visit after every this many wins (0: none)
    uint64_t seed = 1;           // the game's seed
    float dt = 1.0f / 60;        // [Units: s] [Limit: > 0] the fixed frame time
    float attemptSeconds = 300;  // [Units: game s] [Limit: > 0] an attempt longer times out
    // The data folder; emptied first. Empty: a fresh folder under the system's
    // temporary folder, removed afterwards.
    std::string dataDir;
    // The memory checks; off where the build's allocator keeps freed memory
    // (the address sanitizer's quarantine), whose figures are still reported.
    bool checkMemory = true;
    int memoryMarkLevel = 10;         // [Limit: >= 1] the level after which memory is first taken
    double memoryGrowthLimit = 0.10;  // [Limit: >= 0] end / mark - 1 allowed
    double peakLimitMb = 250;         // [Units: MiB] peak resident memory allowed
    // Called once per ended attempt, with its report (progress lines). May be empty.
    std::function<void(const playbot::AttemptReport&)> onAttempt;
    // Warnings or errors the caller provokes on purpose: a logged line containing
    // an entry's `text` is counted under it instead of failing the run. Empty
    // (the default): any warning or error fails it.
    std::vector<AllowedLogLine> allowedLog;
};

// The four counters of the saved record the run is checked against.
struct Record {
    int level = 1;               // the level to play next
    int levelAnalytic = 1;       // the reported level number
    int levelCountAnalytic = 1;  // finished attempts, counted from 1
    int coins = 0;
    bool operator==(const Record&) const = default;
};

// What the shell makes of a fresh record after the attempts in `report`, with
// `levelsCount` levels in the loop: a win by the next button advances the level
// (wrapping after the last) and both analytics counters; a win left by the shop
// button advances only the level (the wrap comes when the hub is left); a loss
// counts an attempt; a time-out changes nothing. Every win pays the coins
// collected in its level.
Record ExpectedRecord(const playbot::RunReport& report, int levelsCount);

struct LogLine {
    std::string text;
    int count = 0;
};

struct SoakResult {
    bool started = false;
    std::string error;  // why the game could not start
    playbot::RunReport report;
    Record expected;
    Record saved;  // read from the data folder's store after the run
    // [Units: MiB] resident memory the frame the memoryMarkLevel-th attempt ended; 0: not reached
    double rssMarkMb = 0;
    double rssEndMb = 0;  // [Units: MiB] once the last attempt ended
    double peakMb = 0;    // [Units: MiB] the process's peak resident memory
    // [Units: MiB] resident memory the frame each attempt ended, attempt 1 first.
    std::vector<double> rssByAttempt;
    // [Units: MiB] heap bytes allocated and not freed at the same moments (glibc's
    // count): flat while resident memory grows means a heap that fragments, not a leak.
    std::vector<double> heapByAttempt;
    std::vector<LogLine> allowed;       // allowed warnings and errors seen, by AllowedLogLine text
    std::vector<LogLine> errors;        // every other error text, with its count
    std::vector<LogLine> warnings;      // every other warning text, with its count
    std::vector<std::string> failures;  // each failed check in a sentence; empty: passed
    bool Passed() const { return started && failures.empty(); }
};

SoakResult RunSoak(const SoakSettings& settings);

// The figures and the checks of a run, several lines for a person to read.
std::string Summary(const SoakResult& result, const SoakSettings& settings);

}  // namespace soak
