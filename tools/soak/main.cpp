// zorelle_soak: the bot plays many levels in a row, then the run is checked
// (see soak_run.h). With --jobs N (default: the machine's cores) the levels are
// shared among N processes, each its own sequence with its own seed and data
// folder, and their checks and figures merged (soak_jobs.h); --jobs 1 plays
// them all in this process. Prints the figures; exit code 0 when every check
// passed, 1 when one failed, 2 for a bad command line.
//
//   zorelle_soak [--levels N] [--jobs N] [--hub-every K] [--seed S] [--data-dir D]
//                [--attempt-seconds T] [--no-memory-check] [--quiet] [--result FILE]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "tools/soak/soak_jobs.h"
#include "tools/soak/soak_run.h"

namespace {

// The address sanitizer keeps freed memory in quarantine, so resident memory
// there says nothing of the game's own growth.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedHeap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedHeap = true;
#else
constexpr bool kSanitizedHeap = false;
#endif
#else
constexpr bool kSanitizedHeap = false;
#endif

int Usage(const char* why) {
    std::fprintf(stderr,
                 "zorelle_soak: %s\n"
                 "usage: zorelle_soak [--levels N] [--jobs N] [--hub-every K] [--seed S]\n"
                 "                    [--data-dir D] [--attempt-seconds T] [--no-memory-check]\n"
                 "                    [--quiet] [--result FILE]\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    soak::SoakSettings settings;
    settings.checkMemory = !kSanitizedHeap;
    bool quiet = false;
    soak::JobsSettings jobs;
    jobs.jobs = std::max(1u, std::thread::hardware_concurrency());
    std::string resultFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--levels" && (v = value())) {
            settings.levels = std::atoi(v);
            if (settings.levels < 1) return Usage("--levels takes a count of 1 or more");
        } else if (arg == "--hub-every" && (v = value())) {
            settings.hubEvery = std::atoi(v);
            if (settings.hubEvery < 0) return Usage("--hub-every takes a count of 0 or more");
        } else if (arg == "--seed" && (v = value())) {
            settings.seed = std::strtoull(v, nullptr, 10);
        } else if (arg == "--data-dir" && (v = value())) {
            settings.dataDir = v;
        } else if (arg == "--attempt-seconds" && (v = value())) {
            settings.attemptSeconds = std::strtof(v, nullptr);
            if (!(settings.attemptSeconds > 0)) return Usage("--attempt-seconds takes seconds > 0");
        } else if (arg == "--jobs" && (v = value())) {
            jobs.jobs = std::atoi(v);
            if (jobs.jobs < 1) return Usage("--jobs takes a count of 1 or more");
        } else if (arg == "--result" && (v = value())) {
            resultFile = v;
        } else if (arg == "--no-memory-check") {
            settings.checkMemory = false;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            return Usage(("unknown or incomplete option " + arg).c_str());
        }
    }

    // Headless: no window and no sound device, unless the caller chose drivers.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Log::SetStderr(false);
    if (std::min(jobs.jobs, settings.levels) > 1) {
        std::error_code ec;
        jobs.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (ec) jobs.program = argv[0];
        if (!quiet)
            std::printf("%d levels in %d processes\n", settings.levels,
                        std::min(jobs.jobs, settings.levels));
        const soak::SoakResult result = soak::RunSoakJobs(settings, jobs);
        std::printf("%s", soak::Summary(result, settings).c_str());
        if (!resultFile.empty() && !soak::WriteResult(result, resultFile)) return 1;
        return result.Passed() ? 0 : 1;
    }
    if (!quiet)
        settings.onAttempt = [](const playbot::AttemptReport& a) {
            std::printf("%4d  %-8s %-8s %6.1f s  coins %d/%d  stars %d%s%s\n", a.attempt,
                        a.level.c_str(), playbot::ToString(a.result), a.time, a.coins,
                        a.coinsInLevel, a.stars, a.cause.empty() ? "" : "  ", a.cause.c_str());
            std::fflush(stdout);
        };
    const soak::SoakResult result = soak::RunSoak(settings);
    std::printf("%s", soak::Summary(result, settings).c_str());
    if (!resultFile.empty() && !soak::WriteResult(result, resultFile)) {
        std::fprintf(stderr, "zorelle_soak: %s cannot be written\n", resultFile.c_str());
        return 1;
    }
    return result.Passed() ? 0 : 1;
}
