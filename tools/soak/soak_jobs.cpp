/*
 * Splits a soak run among child processes of the soak program and folds what they report into one
 * result. The jobs are all launched before the first is waited for, then collected in index order.
 * A job hands its result back as a JSON file written by WriteResult, so the reading side has to
 * use the same keys and array positions: a mismatch throws and becomes a failure of that job. The
 * children run with --jobs 1, which keeps them from splitting again.
 */
#include "tools/soak/soak_jobs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

// Handed to posix_spawn so that the jobs inherit this process's environment, including the SDL
// drivers main sets.
extern char** environ;

namespace soak {

namespace fs = std::filesystem;
using nlohmann::json;
using playbot::AttemptReport;
using playbot::AttemptResult;

namespace {

// An array without names: the order here must stay the order in which RecordOf reads it.
json RecordJson(const Record& r) {
    return {r.level, r.levelAnalytic, r.levelCountAnalytic, r.coins};
}

Record RecordOf(const json& j) {
    return {j.at(0).get<int>(), j.at(1).get<int>(), j.at(2).get<int>(), j.at(3).get<int>()};
}

// Starts as an array so that an empty list is written as [] and not as null.
json LinesJson(const std::vector<LogLine>& lines) {
    json out = json::array();
    for (const LogLine& l : lines) out.push_back({{"text", l.text}, {"count", l.count}});
    return out;
}

// Adds up the counts of lines with equal text: 3 in one job and 2 in the next give one line with
// 5. New texts go to the end, so the merged list is not sorted by count again.
void MergeLines(std::vector<LogLine>& into, const json& lines) {
    for (const json& l : lines) {
        const std::string text = l.at("text").get<std::string>();
        auto it = std::find_if(into.begin(), into.end(),
                               [&](const LogLine& x) { return x.text == text; });
        if (it == into.end()) it = into.insert(into.end(), LogLine{text, 0});
        it->count += l.at("count").get<int>();
    }
}

// Reads the keys that playbot::ToJson wrote. A missing key throws, while a result name that is not
// recognised counts as Unfinished.
AttemptReport AttemptOf(const json& j) {
    AttemptReport a;
    a.attempt = j.at("attempt").get<int>();
    a.level = j.at("level").get<std::string>();
    a.result = engine::FromString<AttemptResult>(j.at("result").get<std::string>())
                   .value_or(AttemptResult::Unfinished);
    a.time = j.at("time").get<float>();
    a.coins = j.at("coins").get<int>();
    a.coinsInLevel = j.at("coinsInLevel").get<int>();
    a.stars = j.at("stars").get<int>();
    a.key = j.at("key").get<bool>();
    a.cause = j.at("cause").get<std::string>();
    a.hub = j.at("hub").get<bool>();
    a.screams = j.at("screams").get<int>();
    a.chasesEscaped = j.at("chasesEscaped").get<int>();
    a.jams = j.at("jams").get<int>();
    a.kicks = j.at("kicks").get<int>();
    return a;
}

struct Job {
    int index = 0;
    int levels = 0;
    uint64_t seed = 0;
    fs::path dir;
    fs::path resultFile;
    // Stays negative when the process was not started; the collecting loop then skips the job.
    pid_t pid = -1;
};

}  // namespace

// The report is parsed back from its own JSON text so that it nests as an object, not as a quoted
// string. The memory samples by attempt are not written, so a merged result has no curve for
// Summary to print.
bool WriteResult(const SoakResult& r, const std::string& path) {
    const json j = {
        {"started", r.started},
        {"error", r.error},
        {"report", json::parse(playbot::ToJson(r.report))},
        {"expected", RecordJson(r.expected)},
        {"saved", RecordJson(r.saved)},
        {"rssMarkMb", r.rssMarkMb},
        {"rssEndMb", r.rssEndMb},
        {"peakMb", r.peakMb},
        {"allowed", LinesJson(r.allowed)},
        {"errors", LinesJson(r.errors)},
        {"warnings", LinesJson(r.warnings)},
        {"failures", r.failures},
    };
    std::ofstream out(path);
    out << j.dump() << "\n";
    return static_cast<bool>(out);
}

SoakResult RunSoakJobs(const SoakSettings& settings, const JobsSettings& js) {
    const int levels = std::max(1, settings.levels);
    // No more jobs than levels, so that each job gets at least one level to play.
    const int n = std::clamp(js.jobs, 1, levels);
    const bool ownDir = settings.dataDir.empty();
    const fs::path root =
        ownDir ? fs::temp_directory_path() / fmt::format("zorelle-soak-jobs-{}", getpid())
               : fs::path(settings.dataDir);
    std::error_code ec;
    // A folder named by the caller is emptied too, so nothing worth keeping may be in it. Results
    // of an earlier run would otherwise be read as those of a job that wrote none.
    fs::remove_all(root, ec);
    fs::create_directories(root, ec);

    SoakResult merged;
    merged.started = true;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Job> jobs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Job& job = jobs[static_cast<size_t>(i)];
        job.index = i;
        // The remainder goes to the first jobs: 10 levels in 4 jobs give 3, 3, 2 and 2.
        job.levels = levels / n + (i < levels % n ? 1 : 0);
        job.seed = settings.seed + static_cast<uint64_t>(i);
        job.dir = root / fmt::format("job-{}", i);
        // Beside the job's data folder, not in it, as RunSoak empties that folder when it starts.
        job.resultFile = root / fmt::format("job-{}.json", i);
        const std::vector<std::string> args = {
            js.program,
            "--jobs",
            "1",
            "--levels",
            std::to_string(job.levels),
            "--seed",
            std::to_string(job.seed),
            "--data-dir",
            job.dir.string(),
            "--hub-every",
            std::to_string(settings.hubEvery),
            "--attempt-seconds",
            fmt::format("{}", settings.attemptSeconds),
            "--quiet",
            "--result",
            job.resultFile.string(),
        };
        std::vector<char*> argv;
        // These pointers lead into the strings of args, which must stay unchanged until
        // posix_spawn has returned.
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        if (!settings.checkMemory) argv.push_back(const_cast<char*>("--no-memory-check"));
        argv.push_back(nullptr);
        // The jobs' own summaries go nowhere: their results come back as files.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int rc =
            posix_spawn(&job.pid, js.program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            // After a failed posix_spawn the stored pid is unspecified, so it is set back to the
            // mark for "not started".
            job.pid = -1;
            merged.failures.push_back(
                fmt::format("job {}: {} could not be started ({})", i, js.program, rc));
        }
    }

    for (Job& job : jobs) {
        if (job.pid < 0) continue;
        int status = 0;
        // A signal can interrupt the wait before the child has ended; only then is it repeated.
        while (waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::string name =
            fmt::format("job {} (seed {}, {} levels)", job.index, job.seed, job.levels);
        std::ifstream in(job.resultFile);
        json j;
        try {
            in >> j;
        } catch (const std::exception&) {
            // A file that is missing, empty or cut short ends here, as parsing it throws. The exit
            // code or signal is then the one trace of what happened to the job.
            merged.started = false;
            merged.failures.push_back(
                fmt::format("{} left no result ({})", name,
                            WIFEXITED(status) ? fmt::format("exit code {}", WEXITSTATUS(status))
                                              : fmt::format("signal {}", WTERMSIG(status))));
            continue;
        }
        try {
            if (!j.at("started").get<bool>()) merged.started = false;
            // The first error text that is not empty is kept; those of later jobs are dropped.
            if (merged.error.empty()) merged.error = j.at("error").get<std::string>();
            const json& rep = j.at("report");
            // Attempts keep the number they had within their job, so numbers repeat in the merged
            // list.
            for (const json& a : rep.at("attempts")) merged.report.attempts.push_back(AttemptOf(a));
            merged.report.frames += rep.at("frames").get<int>();
            merged.report.gameSeconds += rep.at("gameSeconds").get<float>();
            const Record expected = RecordOf(j.at("expected"));
            const Record saved = RecordOf(j.at("saved"));
            merged.expected.level = std::max(merged.expected.level, expected.level);
            // One is taken off each job's counter so that a starting value of 1 is not counted
            // once per job: from 1, jobs that ended at 4 and 6 give 1 + 3 + 5 = 9.
            merged.expected.levelCountAnalytic += expected.levelCountAnalytic - 1;
            merged.expected.levelAnalytic += expected.levelAnalytic - 1;
            merged.expected.coins += expected.coins;
            merged.saved.level = std::max(merged.saved.level, saved.level);
            merged.saved.levelCountAnalytic += saved.levelCountAnalytic - 1;
            merged.saved.levelAnalytic += saved.levelAnalytic - 1;
            merged.saved.coins += saved.coins;
            // Processes do not share these figures, so the largest is taken, not the sum. Mark and
            // end may come from different jobs: 300 to 310 and 320 to 315 merge into 320 and 315.
            merged.rssMarkMb = std::max(merged.rssMarkMb, j.at("rssMarkMb").get<double>());
            merged.rssEndMb = std::max(merged.rssEndMb, j.at("rssEndMb").get<double>());
            merged.peakMb = std::max(merged.peakMb, j.at("peakMb").get<double>());
            MergeLines(merged.allowed, j.at("allowed"));
            MergeLines(merged.errors, j.at("errors"));
            MergeLines(merged.warnings, j.at("warnings"));
            for (const json& f : j.at("failures"))
                merged.failures.push_back(name + ": " + f.get<std::string>());
        } catch (const std::exception& e) {
            merged.started = false;
            merged.failures.push_back(
                fmt::format("{} left an unreadable result ({})", name, e.what()));
        }
        // Code 1 is left out because it is what a job returns when its checks fail, and those
        // failures were copied above.
        if (WIFEXITED(status) && WEXITSTATUS(status) > 1)
            merged.failures.push_back(
                fmt::format("{} exited with code {}", name, WEXITSTATUS(status)));
    }
    merged.report.seed = settings.seed;
    // Measured around the whole run, since the jobs overlap and their own times would add up to
    // more.
    merged.report.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (ownDir) fs::remove_all(root, ec);
    return merged;
}

}  // namespace soak
