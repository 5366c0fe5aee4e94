// Latency of the preference store on a file database in the temp folder: one committed
// SetInt / SetString (WAL, synchronous=FULL: one fsync of the WAL per call) and one
// GetInt. Each benchmark reports the median and 99th percentile of single calls
// ("p50_us", "p99_us"); the reference is the same upsert through plain SQLite with
// synchronous=NORMAL (no fsync), which is what a crash-only (not power-loss) promise
// would cost.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_preference_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchDir {
  public:
    BenchDir() {
        std::string pattern = (fs::temp_directory_path() / "zr-store-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~BenchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }
    bool ok() const { return !path_.empty(); }

  private:
    std::string path_;
};

// Times each call of `op(i)` and reports the median and p99 in microseconds.
template <class Op>
void TimeCalls(benchmark::State& state, Op&& op) {
    std::vector<double> us;
    us.reserve(4096);
    int i = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        op(i++);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    if (us.empty()) return;
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_SetInt(benchmark::State& state) {
    BenchDir dir;
    engine::SqlitePreferenceStore store(dir.File("prefs.db"));
    if (!dir.ok() || !store.IsPersistent()) return state.SkipWithError("no file store");
    TimeCalls(state, [&](int i) {
        if (!store.SetInt("coins", i)) state.SkipWithError("SetInt failed");
    });
}

void BM_SetString(benchmark::State& state) {
    BenchDir dir;
    engine::SqlitePreferenceStore store(dir.File("prefs.db"));
    if (!dir.ok() || !store.IsPersistent()) return state.SkipWithError("no file store");
    std::string value(64, 's');
    TimeCalls(state, [&](int i) {
        value[i % value.size()] = char('a' + i % 26);
        if (!store.SetString("skin", value)) state.SkipWithError("SetString failed");
    });
}

void BM_GetInt(benchmark::State& state) {
    BenchDir dir;
    engine::SqlitePreferenceStore store(dir.File("prefs.db"));
    if (!dir.ok() || !store.IsPersistent()) return state.SkipWithError("no file store");
    for (int k = 0; k < 100; ++k) store.SetInt("key" + std::to_string(k), k);
    const std::string keys[] = {"key7", "key42", "key99", "missing"};
    TimeCalls(state, [&](int i) { benchmark::DoNotOptimize(store.GetInt(keys[i % 4], -1)); });
}

// Reference: the same committed upsert through plain SQLite in WAL mode, synchronous=NORMAL.
void BM_ReferenceUpsertWalNormal(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    if (!dir.ok() || sqlite3_open(dir.File("ref.db").c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return state.SkipWithError("cannot open reference database");
    }
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE prefs(key TEXT "
                 "PRIMARY KEY, type TEXT NOT NULL CHECK (type IN ('int','float','string')), "
                 "value NOT NULL)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO prefs(key, type, value) VALUES ('coins', 'int', ?1) ON "
                       "CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                       -1, &s, nullptr);
    TimeCalls(state, [&](int i) {
        sqlite3_bind_int(s, 1, i);
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError("upsert failed");
        sqlite3_reset(s);
    });
    sqlite3_finalize(s);
    sqlite3_close(db);
}

BENCHMARK(BM_SetInt)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetString)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GetInt)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReferenceUpsertWalNormal)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderr(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
