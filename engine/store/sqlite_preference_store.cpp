#include "engine/store/sqlite_preference_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, "
    "type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)";
constexpr const char* kMemoryPath = ":memory:";
// The files SQLite keeps beside a database; all of them belong to a damaged copy.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Leaves a cached statement ready for its next use, whatever path the caller takes.
struct ResetOnExit {
    sqlite3_stmt* s;
    ~ResetOnExit() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

// SQLite binds a null pointer as SQL NULL, which an empty string_view may carry.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
    return sqlite3_bind_text64(s, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

// Failures that say nothing about the file itself: another process holds it, the disk
// is full, memory ran out. Such a file is left where it is.
bool IsTransient(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
            return true;
        default:
            return false;
    }
}

std::string Squeeze(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// An open, checked connection, or why there is none.
struct Connection {
    sqlite3* db = nullptr;
    bool transient = false;  // on failure: the file is not at fault
    std::string reason;      // on failure: for the log
};

class Opener {
  public:
    explicit Opener(std::string file) : file_(std::move(file)) {}

    Connection Run() {
        int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        if (rc != SQLITE_OK) return Fail(rc, "cannot open");
        sqlite3_busy_timeout(db_, 2000);
        // A damaged file must be kept exactly as found: closing the checking connection
        // must not checkpoint a leftover WAL into it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (sqlite3_db_readonly(db_, "main") == 1) return Fail(SQLITE_READONLY, "read-only");

        if (std::optional<Connection> f = CheckIntegrity()) return *f;
        bool needsTable = false;
        if (std::optional<Connection> f = CheckSchema(needsTable)) return *f;
        // Only a file that passed every check is written to.
        if (std::optional<Connection> f = SetJournal()) return *f;
        if (needsTable) {
            rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) return Fail(rc, "cannot create the prefs table");
        }
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        Connection ok;
        ok.db = db_;
        db_ = nullptr;
        return ok;
    }

    ~Opener() {
        if (db_) sqlite3_close(db_);
    }

  private:
    Connection Fail(int rc, std::string_view what, std::string_view detail = {}) {
        Connection c;
        c.transient = IsTransient(rc);
        const char* message =
            db_ && sqlite3_errcode(db_) == rc ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        c.reason = detail.empty() ? fmt::format("{}: {}", what, message)
                                  : fmt::format("{}: {}", what, detail);
        // The integrity report spans lines; the log keeps one entry per line.
        std::replace(c.reason.begin(), c.reason.end(), '\n', ' ');
        return c;
    }

    std::optional<Connection> CheckIntegrity() {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(1)", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return Fail(rc, "integrity check");
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return Fail(rc, "integrity check");
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0)
            return Fail(SQLITE_CORRUPT, "integrity check", verdict ? verdict : "no verdict");
        return std::nullopt;
    }

    std::optional<Connection> CheckSchema(bool& needsTable) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_,
                                    "SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                    "AND substr(name, 1, 7) <> 'sqlite_'",
                                    -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return Fail(rc, "reading the schema");
        std::optional<std::string> prefsSql;
        std::vector<std::string> others;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            auto name = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            auto sql = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            if (name && std::strcmp(name, "prefs") == 0)
                prefsSql = sql ? sql : "";
            else
                others.emplace_back(name ? name : "");
        }
        if (rc != SQLITE_DONE) return Fail(rc, "reading the schema");
        if (!prefsSql) {
            if (!others.empty())
                return Fail(SQLITE_CORRUPT, "wrong shape",
                            fmt::format("no prefs table, but {} other table(s) such as '{}'",
                                        others.size(), others.front()));
            needsTable = true;
            return std::nullopt;
        }
        if (Squeeze(*prefsSql) != Squeeze(kCreateTable))
            return Fail(SQLITE_CORRUPT, "wrong shape", fmt::format("prefs is '{}'", *prefsSql));
        return std::nullopt;
    }

    std::optional<Connection> SetJournal() {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return Fail(rc, "setting WAL mode");
        rc = sqlite3_step(s.get());
        if (rc != SQLITE_ROW) return Fail(rc, "setting WAL mode");
        auto mode = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        // A memory database has no WAL; a file system without shared memory may refuse
        // it. Either way synchronous=FULL still makes every commit durable.
        if (file_ != kMemoryPath && (!mode || std::strcmp(mode, "wal") != 0))
            Log::Warning("Preference store '{}': WAL mode unavailable, journal is '{}'", file_,
                         mode ? mode : "?");
        s.reset();
        rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, "setting synchronous=FULL");
        return std::nullopt;
    }

    const std::string file_;
    sqlite3* db_ = nullptr;
};

// Renames `path` and its sidecars to a free "<path>.damaged-<stamp>[-n]" name.
// Returns the new main path, or nullopt with `error` set.
std::optional<std::string> MoveAside(const std::string& path, std::string& error) {
    const std::string base = path + ".damaged-" + UtcStamp();
    std::string target = base;
    for (int n = 2;; ++n) {
        bool free = !Exists(target);
        for (const char* side : kSidecars) free = free && !Exists(target + side);
        if (free) break;
        target = fmt::format("{}-{}", base, n);
    }
    // Sidecars first: a -wal left beside a fresh, empty file would be replayed into it.
    // If anything fails, what was moved goes back and the file stays where it was.
    std::vector<const char*> moved;
    std::error_code ec;
    auto undo = [&] {
        std::error_code ignored;
        for (const char* side : moved) fs::rename(target + side, path + side, ignored);
    };
    for (const char* side : kSidecars) {
        if (!Exists(path + side)) continue;
        fs::rename(path + side, target + side, ec);
        if (ec) {
            error = fmt::format("'{}{}': {}", path, side, ec.message());
            undo();
            return std::nullopt;
        }
        moved.push_back(side);
    }
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        undo();
        return std::nullopt;
    }
    return target;
}

}  // namespace

struct SqlitePreferenceStore::Impl {
    std::string path;
    StoreOpenOutcome outcome = StoreOpenOutcome::InMemory;
    std::string damagedPath;
    sqlite3* db = nullptr;
    Statement select, upsert, remove, removeAll;

    ~Impl() {
        select.reset();
        upsert.reset();
        remove.reset();
        removeAll.reset();
        if (db) sqlite3_close(db);
    }

    void Open() {
        if (path.empty() || path == kMemoryPath) return OpenInMemory();
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (ec) {
            Log::Error(
                "Preference store '{}': cannot create folder '{}' ({}); keeping "
                "preferences in memory for this run",
                path, parent.string(), ec.message());
            return OpenInMemory();
        }
        const bool existed = Exists(path);
        Connection c = Opener(path).Run();
        if (c.db) {
            Adopt(c.db, existed ? StoreOpenOutcome::Opened : StoreOpenOutcome::Created);
            return;
        }
        if (!existed || c.transient) {
            Log::Error(
                "Preference store '{}' cannot be used ({}); keeping preferences in memory "
                "for this run",
                path, c.reason);
            return OpenInMemory();
        }
        std::string moveError;
        std::optional<std::string> moved = MoveAside(path, moveError);
        if (!moved) {
            Log::Error(
                "Preference store '{}' is damaged ({}) and cannot be moved aside ({}); "
                "keeping preferences in memory for this run",
                path, c.reason, moveError);
            return OpenInMemory();
        }
        damagedPath = *moved;
        Log::Warning(
            "Preference store '{}' is damaged ({}); moved it to '{}' and started a "
            "fresh store",
            path, c.reason, damagedPath);
        Connection fresh = Opener(path).Run();
        if (!fresh.db) {
            Log::Error(
                "Preference store '{}': cannot create a fresh store ({}); keeping "
                "preferences in memory for this run",
                path, fresh.reason);
            return OpenInMemory();
        }
        Adopt(fresh.db, StoreOpenOutcome::ReplacedDamaged);
    }

    void OpenInMemory() {
        Connection c = Opener(kMemoryPath).Run();
        if (!c.db) {
            Log::Error("Preference store: no in-memory database either ({}); nothing will be kept",
                       c.reason);
            outcome = StoreOpenOutcome::InMemory;
            return;
        }
        Adopt(c.db, StoreOpenOutcome::InMemory);
    }

    void Adopt(sqlite3* connection, StoreOpenOutcome how) {
        db = connection;
        outcome = how;
        select = Prepare("SELECT type, value FROM prefs WHERE key = ?1");
        upsert = Prepare(
            "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
        remove = Prepare("DELETE FROM prefs WHERE key = ?1");
        removeAll = Prepare("DELETE FROM prefs");
    }

    Statement Prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
            Log::Error("Preference store '{}': cannot prepare '{}' ({})", path, sql,
                       sqlite3_errmsg(db));
        return Statement(raw);
    }

    // Calls `row(statement)` with columns (type, value) when the key exists.
    template <class F>
    bool Read(std::string_view key, F&& row) const {
        sqlite3_stmt* s = select.get();
        if (!s) return false;
        ResetOnExit guard{s};
        BindText(s, 1, key);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            row(s);
            return true;
        }
        if (rc != SQLITE_DONE)
            Log::Error("Preference store '{}': cannot read '{}' ({})", path, key,
                       sqlite3_errmsg(db));
        return false;
    }

    template <class Bind>
    bool Write(std::string_view key, const char* type, Bind&& bindValue) {
        sqlite3_stmt* s = upsert.get();
        if (!s) return Unwritable(key);
        ResetOnExit guard{s};
        BindText(s, 1, key);
        sqlite3_bind_text(s, 2, type, -1, SQLITE_STATIC);
        bindValue(s, 3);
        return Commit(s, key);
    }

    bool Delete(sqlite3_stmt* s, std::string_view key) {
        if (!s) return Unwritable(key);
        ResetOnExit guard{s};
        if (sqlite3_bind_parameter_count(s) > 0) BindText(s, 1, key);
        return Commit(s, key);
    }

    // Outside a transaction each statement commits (and, with synchronous=FULL, syncs
    // the WAL) before sqlite3_step returns.
    bool Commit(sqlite3_stmt* s, std::string_view key) {
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return true;
        Log::Error("Preference store '{}': cannot write '{}' ({})", path, key, sqlite3_errmsg(db));
        return false;
    }

    bool Unwritable(std::string_view key) const {
        Log::Error("Preference store '{}': no database, '{}' not written", path, key);
        return false;
    }

    static bool TypeIs(sqlite3_stmt* s, const char* type) {
        auto t = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        return t && std::strcmp(t, type) == 0;
    }
};

SqlitePreferenceStore::SqlitePreferenceStore(std::string path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->Open();
}

SqlitePreferenceStore::~SqlitePreferenceStore() = default;

const std::string& SqlitePreferenceStore::Path() const {
    return impl_->path;
}
StoreOpenOutcome SqlitePreferenceStore::Outcome() const {
    return impl_->outcome;
}
bool SqlitePreferenceStore::IsPersistent() const {
    return impl_->outcome != StoreOpenOutcome::InMemory;
}
const std::string& SqlitePreferenceStore::DamagedPath() const {
    return impl_->damagedPath;
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
    return impl_->Read(key, [](sqlite3_stmt*) {});
}

int SqlitePreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    int result = defaultValue;
    impl_->Read(key, [&](sqlite3_stmt* s) {
        if (!Impl::TypeIs(s, "int") || sqlite3_column_type(s, 1) != SQLITE_INTEGER) return;
        sqlite3_int64 v = sqlite3_column_int64(s, 1);
        if (v >= INT_MIN && v <= INT_MAX) result = static_cast<int>(v);
    });
    return result;
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int value) {
    return impl_->Write(key, "int", [&](sqlite3_stmt* s, int i) { sqlite3_bind_int(s, i, value); });
}

float SqlitePreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    float result = defaultValue;
    impl_->Read(key, [&](sqlite3_stmt* s) {
        if (!Impl::TypeIs(s, "float") || sqlite3_column_type(s, 1) != SQLITE_FLOAT) return;
        result = static_cast<float>(sqlite3_column_double(s, 1));
    });
    return result;
}

bool SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
    // SQLite turns a bound NaN into NULL, which the table refuses.
    if (std::isnan(value)) {
        Log::Error("Preference store '{}': refused to store NaN under '{}'", impl_->path, key);
        return false;
    }
    return impl_->Write(key, "float", [&](sqlite3_stmt* s, int i) {
        sqlite3_bind_double(s, i, static_cast<double>(value));
    });
}

std::string SqlitePreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    std::string result(defaultValue);
    impl_->Read(key, [&](sqlite3_stmt* s) {
        if (!Impl::TypeIs(s, "string") || sqlite3_column_type(s, 1) != SQLITE_TEXT) return;
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        result.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    });
    return result;
}

bool SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    return impl_->Write(key, "string", [&](sqlite3_stmt* s, int i) { BindText(s, i, value); });
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
    return impl_->Delete(impl_->remove.get(), key);
}

bool SqlitePreferenceStore::DeleteAll() {
    return impl_->Delete(impl_->removeAll.get(), "*");
}

}  // namespace engine
