/*
 * Exercises SqlitePreferenceStore on real files in a temporary folder: what one instance commits
 * must be found by the next one and by plain SQLite. A test writes through a store, lets it close
 * at the end of a block, then reopens the path or reads it with RawKeys. One test forks a child
 * and kills it to check that acknowledged writes last. The DamagedStore cases share one body and
 * differ only in the function that spoils the file first. Where messages are counted, LogCapture
 * is created before the store that logs them.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/sqlite_preference_store.h"
#include "temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs statements on a database with plain SQLite, as another program would.
void RawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from the function it stands in, so this helper has to return void, and its
    // caller goes on after a failure here.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    // sqlite3_exec allocates the message, so it is freed with sqlite3_free, which does nothing
    // when error is still null.
    sqlite3_free(error);
    sqlite3_close(db);
}

std::vector<std::string> RawKeys(const std::string& path) {
    std::vector<std::string> keys;
    sqlite3* db = nullptr;
    // Opened read-only, so a missing file is an error here and not a new empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT key FROM prefs", -1, &s, nullptr), SQLITE_OK);
    // The length comes from sqlite3_column_bytes, so a key with a zero byte inside is kept whole;
    // the text pointer alone would end it there.
    while (sqlite3_step(s) == SQLITE_ROW)
        keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                          size_t(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    std::sort(keys.begin(), keys.end());
    return keys;
}

TEST(SqlitePreferenceStore, ValuesAndDeletionsSurviveClosingAndReopening) {
    testing::TempDir dir;
    // Neither folder exists yet, so the store has to create both before it can open the file.
    const std::string path = dir.File("nested/folder/prefs.db");
    {
        SqlitePreferenceStore s(path);
        EXPECT_EQ(s.Outcome(), StoreOpenOutcome::Created);
        ASSERT_TRUE(s.SetInt("coins", 1250));
        ASSERT_TRUE(s.SetFloat("volume", 0.75f));
        ASSERT_TRUE(s.SetString("skin", "Zorelle_Red"));
        ASSERT_TRUE(s.SetInt("gone", 1));
        ASSERT_TRUE(s.DeleteKey("gone"));
    }
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.GetInt("coins", 0), 1250);
    EXPECT_EQ(s.GetFloat("volume", 0.0f), 0.75f);
    EXPECT_EQ(s.GetString("skin", ""), "Zorelle_Red");
    EXPECT_FALSE(s.HasKey("gone"));
}

TEST(SqlitePreferenceStore, KeysAreStoredVerbatimInThePrefsTable) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    // These keys would break or be cut short if they were pasted into SQL text or handled as C
    // strings. The s suffix keeps all three bytes of the fourth key, which a plain literal would
    // end after x.
    std::vector<std::string> keys = {"it's", "\"q\"", "'); DELETE FROM prefs; --", "x\0y"s, ""};
    {
        SqlitePreferenceStore s(path);
        for (const std::string& k : keys) ASSERT_TRUE(s.SetString(k, k));
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(RawKeys(path), keys);
}

// The child acknowledges each SetInt only after it returned; the parent kills it in the
// middle of the burst and then checks that every acknowledged write is in the file.
TEST(SqlitePreferenceStore, EveryWriteThatReturnedSurvivesSigkillMidBurst) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(acks[0]);
        SqlitePreferenceStore s(path);
        // The loop is far longer than the parent waits, so the child is still writing when the
        // kill comes. Exit codes 3 and 4 tell a failed SetInt from a failed pipe write in the
        // status the parent prints.
        for (int i = 0; i < 10'000'000; ++i) {
            if (!s.SetInt(fmt::format("burst/{}", i), i)) _exit(3);
            if (write(acks[1], &i, sizeof i) != sizeof i) _exit(4);
        }
        _exit(0);
    }
    // The parent must drop its own write end, or the draining loop below would never see the end
    // of the pipe once the child is dead.
    close(acks[1]);
    int last = -1;
    int value = 0;
    while (last < 99 && read(acks[0], &value, sizeof value) == sizeof value) last = value;
    kill(child, SIGKILL);
    // Acknowledgements already in the pipe were sent after their write returned.
    while (read(acks[0], &value, sizeof value) == sizeof value) last = value;
    close(acks[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    ASSERT_GE(last, 99);

    LogCapture log;
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
    int lost = 0;
    // The child never writes -1, so a missing key counts as lost. Numbers start at 0, so last + 1
    // keys are checked.
    for (int i = 0; i <= last; ++i) lost += s.GetInt(fmt::format("burst/{}", i), -1) != i;
    EXPECT_EQ(lost, 0) << "of " << last + 1 << " acknowledged writes";
}

struct Damage {
    const char* name;
    void (*make)(const std::string& path);
};

const Damage kDamages[] = {
    {"GarbageBytes",
     [](const std::string& path) {
         std::string bytes = "this is no database\n";
         // A fixed formula gives the same bytes in each run: 13 for i = 0, then 7932 & 0xff = 252
         // for i = 1.
         for (int i = 0; i < 8192; ++i) bytes.push_back(char((i * 7919 + 13) & 0xff));
         WriteBytes(path, bytes);
     }},
    {"CorruptedPage",
     [](const std::string& path) {
         {
             SqlitePreferenceStore s(path);
             for (int i = 0; i < 300; ++i)
                 s.SetString(fmt::format("k{}", i), std::string(100, 'v'));
         }
         std::string bytes = ReadBytes(path);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Overwrites bytes 4096 to 12287 and leaves the start of the file, with SQLite's header,
         // intact, so it still looks like a database until later pages are read. The 300 values of
         // 100 bytes make it long enough.
         std::fill(bytes.begin() + 4096, bytes.begin() + 3 * 4096, '\x5a');
         WriteBytes(path, bytes);
     }},
    {"PrefsTableOfAnotherShape",
     [](const std::string& path) {
         // The table has the expected name but no type column. The k0 row lets the HasKey check
         // below show whether old content got into the fresh store.
         RawExec(path,
                 "CREATE TABLE prefs(key TEXT, value INTEGER); INSERT INTO prefs VALUES('k0', 1)");
     }},
    {"OtherTablesAndNoPrefs",
     [](const std::string& path) { RawExec(path, "CREATE TABLE scores(k0 INTEGER)"); }},
};

class DamagedStore : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedStore, IsMovedAsideWithAWarningAndAFreshStoreIsUsed) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    GetParam().make(path);
    const std::string original = ReadBytes(path);

    LogCapture log;
    {
        SqlitePreferenceStore s(path);
        EXPECT_EQ(s.Outcome(), StoreOpenOutcome::ReplacedDamaged);
        EXPECT_EQ(log.Count(LogLevel::Warning, "damaged"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
        EXPECT_FALSE(s.HasKey("k0"));
        EXPECT_TRUE(s.SetInt("coins", 5));

        std::vector<std::string> aside;
        for (const auto& e : fs::directory_iterator(dir.path())) {
            const std::string name = e.path().filename().string();
            // SQLite's side files may lie next to the moved database; just the main file is
            // counted.
            if (name.starts_with("prefs.db.damaged-") && !name.ends_with("-wal") &&
                !name.ends_with("-shm"))
                aside.push_back(e.path().string());
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(aside[0], s.DamagedPath());
        // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
        EXPECT_TRUE(ReadBytes(aside[0]) == original) << "the damaged file was altered";
    }
    SqlitePreferenceStore reopened(path);
    EXPECT_EQ(reopened.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_EQ(reopened.GetInt("coins", 0), 5);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStore, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqlitePreferenceStore, FolderThatCannotBeCreatedFallsBackToMemoryWithAnError) {
    testing::TempDir dir;
    // A plain file stands where the path needs a folder, so creating the folders fails whatever
    // permissions the user has.
    WriteBytes(dir.File("blocker"), "a file where a folder should be");
    LogCapture log;
    SqlitePreferenceStore s(dir.File("blocker/zorelle/prefs.db"));
    EXPECT_EQ(s.Outcome(), StoreOpenOutcome::InMemory);
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_EQ(log.Count(LogLevel::Error, "in memory"), 1);
    EXPECT_NE(s.Problem(), "");
    // Not on the disk, so not committed; the run still reads the value back.
    EXPECT_FALSE(s.SetInt("coins", 9));
    EXPECT_EQ(s.GetInt("coins", 0), 9);
    // Once the folder can be made, the waiting value reaches its file.
    fs::remove(dir.File("blocker"));
    EXPECT_TRUE(s.Retry());
    EXPECT_TRUE(s.IsPersistent());
    // Opened while s is still alive, so the 9 has to come from the file and not from the memory of
    // s.
    SqlitePreferenceStore reopened(dir.File("blocker/zorelle/prefs.db"));
    EXPECT_EQ(reopened.GetInt("coins", 0), 9);
}

}  // namespace
}  // namespace engine
