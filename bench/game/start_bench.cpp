// A cold start of the game program: a new process, headless, with SDL's dummy
// sound device open (so the clips load into a device as on a player's
// machine), run for one frame and ended. The wall time is from the launch to
// the process's exit, its shutdown included, so it bounds the time to the
// first frame from above; cpu_ms is the processor time it took (user and
// system, all threads: less swayed by a busy machine than the wall time);
// peak_mib is the process's peak resident memory.
//
// Budget: <= 150 ms to the first frame and <= 40 MiB resident then
// (median wall_ms of the runs, the largest peak_mib).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

extern char** environ;

namespace {

void BM_ColdStartFirstFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / fmt::format("zorelle-bench-start-{}", ::getpid());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("SDL_AUDIODRIVER=", 0) != 0 && v.rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL_VIDEODRIVER=offscreen");
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    // ZR_BENCH_GAME=PATH measures another build of the program (an older one, to compare).
    const char* other = std::getenv("ZR_BENCH_GAME");
    std::vector<std::string> args = {
        other ? other : ZR_GAME_PROGRAM, "--headless", "--frames", "1", "--data-dir", dir.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<double> ms, cpu;
    double peakMib = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            state.SkipWithError("the game program did not start");
            return;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
        cpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3);
        peakMib = std::max(peakMib, static_cast<double>(usage.ru_maxrss) / 1024.0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the game program failed");
            return;
        }
    }
    fs::remove_all(dir);
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["wall_ms"] = ms[ms.size() / 2];
    state.counters["cpu_ms"] = cpu[cpu.size() / 2];
    state.counters["peak_mib"] = peakMib;
}
BENCHMARK(BM_ColdStartFirstFrame)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
