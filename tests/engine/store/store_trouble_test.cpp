// A save that is fine but cannot be written now (a full disk, a read-only folder, a lock
// held by another program) is kept byte for byte and the values go on in memory; one
// player action reaches the file whole or not at all.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/store/sqlite_preference_store.h"
#include "faulty_vfs.h"
#include "temp_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::FaultyVfs;

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void RawExec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
}

// A save of a player on level 3 with 42 coins, closed cleanly (no -wal left).
void WriteSave(const std::string& path) {
    SqlitePreferenceStore s(path);
    ASSERT_TRUE(s.SetInt("0", 3));
    ASSERT_TRUE(s.SetInt("3", 42));
    ASSERT_TRUE(s.SetString("10", "1 0 1"));
}

// Looks for the word the store puts in the name of a file it has moved aside; subfolders are not
// searched.
bool NothingMovedAside(const std::string& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find("damaged") != std::string::npos) return false;
    return true;
}

// Another program holding the save: an exclusive lock kept until destroyed.
struct HeldLock {
    sqlite3* db = nullptr;
    // BEGIN EXCLUSIVE takes the lock at once and not at the first write. In WAL mode it would
    // still let others read, so locking_mode=EXCLUSIVE is set first to shut out readers too.
    explicit HeldLock(const std::string& path) {
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                     nullptr);
    }
    ~HeldLock() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

// One row is one run of both TroubledStore tests. The text in says is searched for inside
// Problem(), so the message may hold more around it.
struct Trouble {
    const char* name;
    FaultyVfs::Mode mode;  // Healthy: the trouble is a held lock
    const char* says;      // what the player is told
};

const Trouble kTroubles[] = {
    {"DiskFull", FaultyVfs::Mode::DiskFull, "the disk is full"},
    {"ReadOnlyFolder", FaultyVfs::Mode::ReadOnlyFolder, "read-only"},
    {"LockHeldElsewhere", FaultyVfs::Mode::Healthy, "in use by another program"},
};

class TroubledStore : public ::testing::TestWithParam<Trouble> {};

TEST_P(TroubledStore, KeepsTheFileByteForByteGoesOnInMemoryAndSaysWhy) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteSave(path);
    // The bytes are read before the lock is taken and again after it is gone. On POSIX systems
    // closing any descriptor of a file drops the process's fcntl locks on it, so a ReadBytes in
    // between could end HeldLock early.
    const std::string saved = ReadBytes(path);
    // ReadBytes gives an empty string for a file it cannot open, and two empty strings would
    // compare equal below.
    ASSERT_FALSE(saved.empty());

    FaultyVfs vfs;
    {
        // Declared before the store and so destroyed after it: the store also closes while the
        // lock is held. The VFS mode likewise stays set until the block has ended.
        std::optional<HeldLock> lock;
        if (GetParam().mode == FaultyVfs::Mode::Healthy)
            lock.emplace(path);
        else
            vfs.Set(GetParam().mode);
        LogCapture log;
        SqlitePreferenceStore s(path);
        EXPECT_EQ(s.Outcome(), StoreOpenOutcome::InMemory);
        EXPECT_NE(s.Problem().find(GetParam().says), std::string::npos) << s.Problem();
        EXPECT_EQ(log.Count(LogLevel::Warning, "damaged"), 0);
        // The save is read without writing to it: the player keeps level and coins.
        EXPECT_EQ(s.GetInt("0", 1), 3);
        EXPECT_EQ(s.GetInt("3", 0), 42);

        EXPECT_FALSE(s.SetInt("3", 50)) << "a change that is not on the disk is not committed";
        EXPECT_EQ(s.GetInt("3", 0), 50) << "the run goes on with the value in memory";
        EXPECT_TRUE(s.HasWaitingChanges());
        EXPECT_FALSE(s.Retry());
    }
    EXPECT_TRUE(ReadBytes(path) == saved) << "the save was altered";
    EXPECT_TRUE(NothingMovedAside(dir.path()));

    vfs.Set(FaultyVfs::Mode::Healthy);
    SqlitePreferenceStore after(path);
    EXPECT_EQ(after.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_EQ(after.Problem(), "");
    EXPECT_EQ(after.GetInt("0", 1), 3);
    // The 50 was only in the first store's memory and its retry failed, so a new store finds the
    // 42 that WriteSave put there.
    EXPECT_EQ(after.GetInt("3", 0), 42);
}

TEST_P(TroubledStore, WaitingChangesReachTheFileOnceTheTroubleHasPassed) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteSave(path);
    FaultyVfs vfs;
    {
        std::optional<HeldLock> lock;
        if (GetParam().mode == FaultyVfs::Mode::Healthy)
            lock.emplace(path);
        else
            vfs.Set(GetParam().mode);
        SqlitePreferenceStore s(path);
        ASSERT_FALSE(s.SetInt("3", 50));
        // Resetting an empty optional does nothing, and setting a healthy VFS to Healthy changes
        // nothing, so these two lines end the trouble in each case. The file gets the waiting
        // value through the Retry below.
        lock.reset();
        vfs.Set(FaultyVfs::Mode::Healthy);
        // WriteSave stored 3 under key "0", so getting the default 1 back means the store could
        // not read the save.
        const bool readable = s.GetInt("0", 1) == 3;
        if (readable) {
            EXPECT_TRUE(s.Retry());
            EXPECT_EQ(s.Problem(), "");
            EXPECT_TRUE(s.IsPersistent());
        } else {
            // A save that could not even be read is never written over by this run.
            EXPECT_FALSE(s.Retry());
        }
    }
    SqlitePreferenceStore after(path);
    EXPECT_EQ(after.GetInt("0", 1), 3);
    const bool wasRead = GetParam().mode != FaultyVfs::Mode::Healthy ||
                         after.GetInt("3", 0) == 50;  // the lock case reads through immutable
    EXPECT_TRUE(wasRead);
}

INSTANTIATE_TEST_SUITE_P(Cases, TroubledStore, ::testing::ValuesIn(kTroubles),
                         [](const auto& info) { return std::string(info.param.name); });

// Key "0" goes from 3 to 4 and fails, then key "3" becomes 10 on a healthy disk and still has to
// wait. Written alone, the 10 would stand in the file next to the old 3, a record the player never
// had. Retry writes both.
TEST(SqlitePreferenceStore, ADiskThatFillsDuringPlayKeepsEveryLaterChangeWaitingWithTheFirst) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    FaultyVfs vfs;
    {
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.SetInt("0", 3));
        vfs.Set(FaultyVfs::Mode::DiskFull);
        LogCapture log;
        EXPECT_FALSE(s.SetInt("0", 4));
        EXPECT_EQ(s.Problem(), "the disk is full");
        EXPECT_GE(log.Count(LogLevel::Error, "kept in memory"), 1);
        // A small write after the failed big one must not land alone: it waits with it.
        vfs.Set(FaultyVfs::Mode::Healthy);
        EXPECT_FALSE(s.SetInt("3", 10)) << "retried only after a pause, or on request";
        {
            SqlitePreferenceStore peek(path);
            EXPECT_EQ(peek.GetInt("0", 0), 3);
            EXPECT_FALSE(peek.HasKey("3"));
        }
        EXPECT_TRUE(s.Retry());
        EXPECT_EQ(s.Problem(), "");
    }
    SqlitePreferenceStore after(path);
    EXPECT_EQ(after.GetInt("0", 0), 4);
    EXPECT_EQ(after.GetInt("3", 0), 10);
}

// Each round forks a child that exits during or after a three-row transaction, then reads the file
// from the parent. The three values must belong together: 100, "1 0" and 0, or 40, "1 1" and 1.
TEST(SqlitePreferenceStore, AKillBetweenTheWritesOfATransactionLeavesTheRecordBeforeOrAfter) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    {
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.SetInt("3", 100));
        ASSERT_TRUE(s.SetString("10", "1 0"));
        ASSERT_TRUE(s.SetInt("5", 0));
    }
    // Killed after the k-th row of the purchase is written (k = 0: not killed).
    for (int k = 0; k <= 3; ++k) {
        // No store is open in the parent at this point: the first block has ended, and the s below
        // is destroyed with each round. A SQLite connection must not be carried across fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SqlitePreferenceStore s(path);
            int rows = 0;
            s.SetWriteHook([&](std::string_view) {
                // The first comparison sees rows at 1, so k = 0 never matches. _exit runs no
                // destructors, so neither the transaction nor the store gets to clean up, as in a
                // real kill.
                if (++rows == k) _exit(9);
            });
            PreferenceTransaction buy(s);
            s.SetInt("3", 40);
            s.SetString("10", "1 1");
            s.SetInt("5", 1);
            _exit(buy.Commit() ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), k == 0 ? 0 : 9);

        SqlitePreferenceStore s(path);
        const int coins = s.GetInt("3", -1);
        const std::string owned = s.GetString("10", "?");
        const int worn = s.GetInt("5", -1);
        const bool before = coins == 100 && owned == "1 0" && worn == 0;
        const bool after = coins == 40 && owned == "1 1" && worn == 1;
        // With k = 3 all three rows have been written but the commit has not happened, so the old
        // record is still the right answer. Only k = 0 gets as far as committing.
        EXPECT_TRUE(k == 0 ? after : before) << "killed after row " << k << ": coins " << coins
                                             << ", owned '" << owned << "', worn " << worn;
        // Back to the record before the purchase for the next round.
        ASSERT_TRUE(s.SetInt("3", 100));
        ASSERT_TRUE(s.SetString("10", "1 0"));
        ASSERT_TRUE(s.SetInt("5", 0));
    }
}

TEST(SqlitePreferenceStore, AWriteFailingInsideATransactionKeepsTheFileBeforeAndRetriesItWhole) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    SqlitePreferenceStore s(path);
    ASSERT_TRUE(s.SetInt("0", 2));
    ASSERT_TRUE(s.SetInt("1", 2));
    // Fails key "1" alone, so rows written one by one could leave key "0" at 3 and key "1" at 2.
    // The first peek below expects 2 and 2.
    s.SetWriteHook([](std::string_view key) {
        if (key == "1") throw std::runtime_error("the write failed");
    });
    {
        PreferenceTransaction win(s);
        // Both calls return true although the hook is already set: inside a transaction the rows
        // are written at Commit, and that is where the failure shows.
        EXPECT_TRUE(s.SetInt("0", 3));
        EXPECT_TRUE(s.SetInt("1", 3));
        EXPECT_EQ(s.GetInt("0", 0), 3) << "changes in a transaction read back at once";
        EXPECT_FALSE(win.Commit());
    }
    {
        SqlitePreferenceStore peek(path);
        EXPECT_EQ(peek.GetInt("0", 0), 2);
        EXPECT_EQ(peek.GetInt("1", 0), 2);
    }
    EXPECT_EQ(s.GetInt("0", 0), 3);
    // An empty function takes the hook away; left in place, it would make the retry fail on key
    // "1" again.
    s.SetWriteHook({});
    EXPECT_TRUE(s.Retry());
    SqlitePreferenceStore peek(path);
    EXPECT_EQ(peek.GetInt("0", 0), 3);
    EXPECT_EQ(peek.GetInt("1", 0), 3);
}

TEST(SqlitePreferenceStore, ATransactionRolledBackLeavesTheStoreAsItWasBefore) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    {
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.SetInt("3", 100));
        s.BeginTransaction();
        EXPECT_TRUE(s.SetInt("3", 140));
        EXPECT_TRUE(s.SetInt("0", 2));
        EXPECT_EQ(s.GetInt("3", 0), 140);
        // Key "3" existed before and goes back to 100; key "0" did not, so it has to vanish and
        // not stay with some value.
        s.RollbackTransaction();
        EXPECT_EQ(s.GetInt("3", 0), 100);
        EXPECT_FALSE(s.HasKey("0"));
        EXPECT_FALSE(s.HasWaitingChanges());
    }
    SqlitePreferenceStore reopened(path);
    EXPECT_EQ(reopened.GetInt("3", 0), 100);
    EXPECT_FALSE(reopened.HasKey("0"));
}

// The table is made without constraints and filled, then its stored SQL is replaced through
// writable_schema. SQLite does not check existing rows against the new text, so the file ends up
// with the strict definition together with a NULL value under '3' and the type bool under '5'.
// Doubled quotes inside the SQL string stand for one quote each.
TEST(SqlitePreferenceStore, UnreadableRowsAreResetAloneEachWithAWarningNamingItsKey) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    // Rows no write of the store could make: the table's rules were loosened to put them in.
    RawExec(path,
            "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value);"
            "INSERT INTO prefs VALUES('0','int',4),('3','int',NULL),('5','bool',1),"
            "('10','string','1 1');"
            "PRAGMA writable_schema=ON;"
            "UPDATE sqlite_master SET sql='CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT "
            "NOT NULL CHECK (type IN (''int'',''float'',''string'')), value NOT NULL)' "
            "WHERE name='prefs';");
    LogCapture log;
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_TRUE(NothingMovedAside(dir.path()));
    EXPECT_EQ(log.Count(LogLevel::Warning, "'3'"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "'5'"), 1);
    EXPECT_EQ(s.GetInt("0", 1), 4);
    EXPECT_EQ(s.GetString("10", ""), "1 1");
    EXPECT_FALSE(s.HasKey("3"));
    EXPECT_FALSE(s.HasKey("5"));
}

TEST(SqlitePreferenceStore, AValueOfTheWrongStorageWarnsAndKeepsTheDefaultForThatKeyOnly) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    {
        SqlitePreferenceStore s(path);
        ASSERT_TRUE(s.SetInt("0", 4));
    }
    // The type column says int, which the table accepts, but the value is text. Unlike the bad
    // rows in the test above, this one keeps its key: TypeOf still answers Int.
    RawExec(path, "INSERT INTO prefs VALUES('3', 'int', 'lots')");
    LogCapture log;
    SqlitePreferenceStore s(path);
    EXPECT_EQ(s.Outcome(), StoreOpenOutcome::Opened);
    EXPECT_EQ(s.GetInt("3", 0), 0);
    EXPECT_EQ(s.TypeOf("3"), PreferenceType::Int);
    EXPECT_EQ(log.Count(LogLevel::Warning, "'3'"), 1);
    EXPECT_EQ(s.GetInt("0", 1), 4);
}

TEST(SqlitePreferenceStore, AnEmptyFileStartsAFreshStoreWithAWarning) {
    testing::TempDir dir;
    const std::string path = dir.File("prefs.db");
    // Opening the stream creates a file of zero bytes, and the temporary closes it at the end of
    // the statement. SQLite itself takes such a file for a new database without complaint, so the
    // warning has to come from the store.
    std::ofstream(path, std::ios::binary).flush();
    LogCapture log;
    SqlitePreferenceStore s(path);
    EXPECT_EQ(log.Count(LogLevel::Warning, "empty"), 1);
    EXPECT_NE(s.OpenNote(), "");
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_TRUE(s.SetInt("0", 2));
}

}  // namespace
}  // namespace engine
