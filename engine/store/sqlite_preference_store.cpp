#include "engine/store/sqlite_preference_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <variant>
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
// How long a lock held by another process is waited for before it counts as trouble.
constexpr int kBusyMilliseconds = 1000;
// Between two attempts at writing what waits, unless a caller asks for one (Retry).
constexpr auto kRetryInterval = std::chrono::seconds(3);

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

// Only SQLite's own verdict on the bytes of the file counts as damage.
bool IsDamage(int rc) {
    return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB;
}

// The reason a player is given for changes that cannot be saved.
std::string PlayerReason(int rc, int systemError) {
    if ((rc & 0xff) == SQLITE_FULL || rc == SQLITE_IOERR_SHMSIZE || systemError == ENOSPC ||
        systemError == EDQUOT)
        return "the disk is full";
    if ((rc & 0xff) == SQLITE_READONLY || systemError == EROFS || systemError == EACCES ||
        systemError == EPERM)
        return "the save folder is read-only";
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return "the save is in use by another program";
    if ((rc & 0xff) == SQLITE_CANTOPEN) return "the save file cannot be opened";
    if ((rc & 0xff) == SQLITE_NOMEM) return "the device is out of memory";
    if (IsDamage(rc)) return "the save is damaged";
    if ((rc & 0xff) == SQLITE_IOERR) return "the disk reports an error";
    return sqlite3_errstr(rc);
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

std::uintmax_t SizeOf(const fs::path& p) {
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// A file name as an SQLite URI path: the characters that end or escape a path are quoted.
std::string UriOf(const std::string& path, const char* query) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#')
            uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else
            uri.push_back(c);
    }
    return uri + "?" + query;
}

// An open, checked connection, or why there is none.
struct Connection {
    sqlite3* db = nullptr;
    bool damaged = false;     // on failure: SQLite found the file itself at fault
    int rc = SQLITE_OK;       // on failure: SQLite's code
    int systemError = 0;      // on failure: the OS error behind it, when known
    std::string reason;       // on failure: for the log
    bool rowsToMend = false;  // on success: the integrity check named single bad rows
};

// Integrity report lines about single rows of our table, which the store mends by
// removing those rows; any other line is damage of the file.
bool IsRowComplaint(std::string_view line) {
    return line.starts_with("NULL value in prefs.") ||
           line.starts_with("CHECK constraint failed in prefs");
}

class Opener {
  public:
    // `readOnly`: check and read only, e.g. "file:...?mode=ro" (a URI).
    Opener(std::string file, bool readOnly = false) : file_(std::move(file)), readOnly_(readOnly) {}

    Connection Run() {
        const int flags = readOnly_ ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                    : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) return Fail(rc, "cannot open");
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        // A file must be kept exactly as found until it has passed the checks: closing the
        // checking connection must not checkpoint a leftover WAL into it.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (!readOnly_ && sqlite3_db_readonly(db_, "main") == 1)
            return Fail(SQLITE_READONLY, "read-only");

        if (std::optional<Connection> f = CheckIntegrity()) return *f;
        bool needsTable = false;
        if (std::optional<Connection> f = CheckSchema(needsTable)) return *f;
        if (!readOnly_) {
            // Only a file that passed every check is written to.
            if (std::optional<Connection> f = SetJournal()) return *f;
            if (needsTable) {
                rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr);
                if (rc != SQLITE_OK) return Fail(rc, "cannot create the prefs table");
            }
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        }
        Connection ok;
        ok.db = db_;
        ok.rowsToMend = rowsToMend_;
        db_ = nullptr;
        needsTable_ = needsTable;
        return ok;
    }

    bool needsTable() const { return needsTable_; }

    ~Opener() {
        if (db_) sqlite3_close(db_);
    }

  private:
    Connection Fail(int rc, std::string_view what, std::string_view detail = {},
                    bool damaged = false) {
        Connection c;
        c.rc = rc;
        c.damaged = damaged || IsDamage(rc);
        c.systemError = db_ ? sqlite3_system_errno(db_) : 0;
        const char* message =
            db_ && sqlite3_extended_errcode(db_) == rc ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        c.reason = detail.empty() ? fmt::format("{}: {}", what, message)
                                  : fmt::format("{}: {}", what, detail);
        // The integrity report spans lines; the log keeps one entry per line.
        std::replace(c.reason.begin(), c.reason.end(), '\n', ' ');
        return c;
    }

    std::optional<Connection> CheckIntegrity() {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, "PRAGMA integrity_check(100)", -1, &raw, nullptr);
        Statement s(raw);
        if (rc != SQLITE_OK) return Fail(rc, "integrity check");
        std::vector<std::string> lines;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            const char* line = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            lines.emplace_back(line ? line : "no verdict");
        }
        if (rc != SQLITE_DONE) return Fail(rc, "integrity check");
        if (lines.size() == 1 && lines[0] == "ok") return std::nullopt;
        if (!lines.empty() && std::all_of(lines.begin(), lines.end(),
                                          [](const std::string& l) { return IsRowComplaint(l); })) {
            rowsToMend_ = true;
            return std::nullopt;
        }
        std::string verdict;
        for (const std::string& l : lines) verdict += (verdict.empty() ? "" : "; ") + l;
        return Fail(SQLITE_CORRUPT, "integrity check", verdict.empty() ? "no verdict" : verdict,
                    true);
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
                                        others.size(), others.front()),
                            true);
            needsTable = true;
            return std::nullopt;
        }
        if (Squeeze(*prefsSql) != Squeeze(kCreateTable))
            return Fail(SQLITE_CORRUPT, "wrong shape", fmt::format("prefs is '{}'", *prefsSql),
                        true);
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
    const bool readOnly_;
    sqlite3* db_ = nullptr;
    bool rowsToMend_ = false;
    bool needsTable_ = false;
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

using Value = std::variant<int, float, std::string>;

// One row as read: its declared type, and whether the value really is of that type.
struct Row {
    PreferenceType type = PreferenceType::None;
    bool readable = true;
    Value value;
};

PreferenceType TypeNamed(const char* t) {
    if (!t) return PreferenceType::None;
    if (std::strcmp(t, "int") == 0) return PreferenceType::Int;
    if (std::strcmp(t, "float") == 0) return PreferenceType::Float;
    if (std::strcmp(t, "string") == 0) return PreferenceType::String;
    return PreferenceType::None;
}

const char* NameOf(PreferenceType t) {
    switch (t) {
        case PreferenceType::Int:
            return "an int";
        case PreferenceType::Float:
            return "a float";
        case PreferenceType::String:
            return "a string";
        case PreferenceType::None:
            break;
    }
    return "nothing";
}

const char* StorageName(int sqliteType) {
    switch (sqliteType) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a real number";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "bytes";
        default:
            return "NULL";
    }
}

}  // namespace

struct SqlitePreferenceStore::Impl {
    std::string path;
    StoreOpenOutcome outcome = StoreOpenOutcome::InMemory;
    std::string damagedPath;
    std::string openNote;
    sqlite3* db = nullptr;
    // Commits go to `db` itself: it is the file (or a store meant to live in memory).
    // Otherwise `db` is a copy in memory and commits wait until the file can be reached.
    bool direct = false;
    // The file could not be read: this run never writes to it.
    mutable bool handsOff = false;
    mutable std::string problem;  // for the player; empty while saving works
    std::map<std::string, std::optional<Value>, std::less<>> waiting;  // nullopt: deleted
    bool waitingWipe = false;  // a DeleteAll waits, before the entries in `waiting`
    int depth = 0;
    // What waited when the outermost transaction began, for a rollback.
    std::map<std::string, std::optional<Value>, std::less<>> waitingBefore;
    bool wipeBefore = false;
    std::chrono::steady_clock::time_point lastAttempt{};
    std::function<void(std::string_view)> hook;
    mutable std::set<std::string, std::less<>> warned;
    Statement select, upsert, remove, removeAll;

    ~Impl() { Close(); }

    void Close() {
        select.reset();
        upsert.reset();
        remove.reset();
        removeAll.reset();
        if (db) sqlite3_close(db);
        db = nullptr;
    }

    // Makes the save's folder; when it cannot be made, says why to the player
    // (`problem`) and returns the system's reason.
    std::optional<std::string> MakeFolder() {
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (!ec) return std::nullopt;
        problem = PlayerReason(SQLITE_CANTOPEN, ec.value());
        return ec.message();
    }

    void Open() {
        if (path.empty() || path == kMemoryPath) {
            UseMemory(nullptr);
            direct = true;
            return;
        }
        if (const auto why = MakeFolder()) {
            Log::Error(
                "Preference store '{}': cannot create folder '{}' ({}); keeping "
                "preferences in memory for this run until it can be made",
                path, fs::path(path).parent_path().string(), *why);
            return UseMemory(nullptr);
        }
        std::error_code ec;
        const bool existed = Exists(path);
        const bool empty = existed && fs::is_regular_file(path, ec) && SizeOf(path) == 0;
        Connection c = Opener(path).Run();
        if (c.db) {
            Adopt(c.db, existed && !empty ? StoreOpenOutcome::Opened : StoreOpenOutcome::Created);
            if (empty) {
                openNote = "the saved progress was empty; a new game has started";
                Log::Warning("Preference store '{}' is an empty file; starting a fresh store in it",
                             path);
            }
            if (c.rowsToMend) MendRows();
            return;
        }
        if (!c.damaged || !existed) return Trouble(c, existed);

        std::string moveError;
        std::optional<std::string> moved = MoveAside(path, moveError);
        if (!moved) {
            Log::Error(
                "Preference store '{}' is damaged ({}) and cannot be moved aside ({}); "
                "keeping preferences in memory for this run",
                path, c.reason, moveError);
            handsOff = true;
            problem = "the save is damaged and cannot be set aside";
            return UseMemory(nullptr);
        }
        damagedPath = *moved;
        openNote = "the saved progress was damaged and has been set aside; a new game has started";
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
            problem = PlayerReason(fresh.rc, fresh.systemError);
            return UseMemory(nullptr);
        }
        Adopt(fresh.db, StoreOpenOutcome::ReplacedDamaged);
    }

    // The file is fine as far as anyone can tell, but cannot be written now. It is read
    // without writing when that works, and left exactly as it is.
    void Trouble(const Connection& c, bool existed) {
        problem = PlayerReason(c.rc, c.systemError);
        if (!existed) {
            Log::Error(
                "Preference store '{}' cannot be created ({}); keeping preferences in memory "
                "until it can be",
                path, c.reason);
            return UseMemory(nullptr);
        }
        std::string why;
        if (sqlite3* copy = ReadOnlyCopy(why)) {
            Log::Error(
                "Preference store '{}' cannot be written ({}); it is left as it is, its values "
                "are read from it and changes are kept in memory until it can be written",
                path, c.reason);
            return UseMemory(copy);
        }
        handsOff = true;
        Log::Error(
            "Preference store '{}' cannot be used ({}) nor read ({}); it is left as it is and "
            "this run keeps preferences in memory only",
            path, c.reason, why);
        UseMemory(nullptr);
    }

    // The saved values copied into a memory database through a read-only connection;
    // null (with `why`) when the file cannot be read either.
    sqlite3* ReadOnlyCopy(std::string& why) {
        std::vector<std::string> uris = {UriOf(path, "mode=ro")};
        // Without a WAL beside it the file holds every commit; reading it as immutable
        // needs no shared-memory file, which a full disk or a read-only folder refuses.
        if (SizeOf(path + "-wal") == 0) uris.push_back(UriOf(path, "immutable=1"));
        for (const std::string& uri : uris) {
            Opener reader(uri, true);
            Connection c = reader.Run();
            if (!c.db) {
                why = c.reason;
                continue;
            }
            sqlite3* memory = nullptr;
            sqlite3_open_v2(kMemoryPath, &memory, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_backup* b =
                memory ? sqlite3_backup_init(memory, "main", c.db, "main") : nullptr;
            int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_NOMEM;
            if (b) sqlite3_backup_finish(b);
            sqlite3_close(c.db);
            if (rc != SQLITE_DONE) {
                why = fmt::format("copying: {}", sqlite3_errstr(rc));
                if (memory) sqlite3_close(memory);
                continue;
            }
            if (reader.needsTable()) sqlite3_exec(memory, kCreateTable, nullptr, nullptr, nullptr);
            return memory;
        }
        return nullptr;
    }

    // `copy`: the values read from the file, or null for an empty store.
    void UseMemory(sqlite3* copy) {
        direct = false;
        if (!copy) {
            sqlite3_open_v2(kMemoryPath, &copy, SQLITE_OPEN_READWRITE, nullptr);
            if (copy && sqlite3_exec(copy, kCreateTable, nullptr, nullptr, nullptr) != SQLITE_OK) {
                Log::Error(
                    "Preference store: no in-memory database either ({}); nothing will be "
                    "kept",
                    sqlite3_errmsg(copy));
                sqlite3_close(copy);
                copy = nullptr;
            }
        }
        if (copy) Adopt(copy, StoreOpenOutcome::InMemory);
        outcome = StoreOpenOutcome::InMemory;
    }

    void Adopt(sqlite3* connection, StoreOpenOutcome how) {
        Close();
        db = connection;
        outcome = how;
        direct = how != StoreOpenOutcome::InMemory;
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

    // Removes the rows the integrity check complained about, each named in a warning; the
    // game then finds those keys missing and stores their defaults.
    void MendRows() {
        sqlite3_stmt* raw = nullptr;
        sqlite3_prepare_v2(db,
                           // typeof, not IS NULL: the planner takes the NOT NULL
                           // columns at their word and would skip the test.
                           "SELECT rowid, key, type, typeof(value) FROM prefs WHERE "
                           "typeof(key) = 'null' OR typeof(type) = 'null' OR "
                           "typeof(value) = 'null' OR type NOT IN ('int','float','string')",
                           -1, &raw, nullptr);
        Statement s(raw);
        std::vector<sqlite3_int64> rows;
        while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
            rows.push_back(sqlite3_column_int64(s.get(), 0));
            auto key = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            auto type = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2));
            auto storage = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 3));
            Log::Warning(
                "Saved value '{}' cannot be read (type {}, value {}); it alone is reset to its "
                "default",
                key ? key : "(no key)", type ? type : "NULL", storage ? storage : "?");
        }
        s.reset();
        sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE rowid = ?1", -1, &raw, nullptr);
        s.reset(raw);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_int64 r : rows) {
            sqlite3_bind_int64(s.get(), 1, r);
            sqlite3_step(s.get());
            sqlite3_reset(s.get());
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            Log::Error("Preference store '{}': the unreadable rows could not be removed ({})", path,
                       sqlite3_errmsg(db));
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    void WarnOnce(std::string_view key, std::string_view what) const {
        if (warned.contains(key)) return;
        warned.emplace(key);
        Log::Warning("Saved value '{}' {}; keeping its default", key, what);
    }

    // The key's row as the store holds it now: a waiting change first, then the database.
    std::optional<Row> Lookup(std::string_view key) const {
        if (auto it = waiting.find(key); it != waiting.end()) {
            if (!it->second) return std::nullopt;
            Row r;
            r.value = *it->second;
            r.type = static_cast<PreferenceType>(r.value.index() + 1);
            return r;
        }
        if (waitingWipe) return std::nullopt;
        sqlite3_stmt* s = select.get();
        if (!s) return std::nullopt;
        ResetOnExit guard{s};
        BindText(s, 1, key);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) ReadFailed(key, rc);
            return std::nullopt;
        }
        Row r;
        r.type = TypeNamed(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        const int storage = sqlite3_column_type(s, 1);
        switch (r.type) {
            case PreferenceType::Int: {
                const sqlite3_int64 v = sqlite3_column_int64(s, 1);
                r.readable = storage == SQLITE_INTEGER && v >= INT_MIN && v <= INT_MAX;
                if (r.readable) r.value = static_cast<int>(v);
                break;
            }
            case PreferenceType::Float:
                r.readable = storage == SQLITE_FLOAT;
                if (r.readable) r.value = static_cast<float>(sqlite3_column_double(s, 1));
                break;
            case PreferenceType::String: {
                r.readable = storage == SQLITE_TEXT;
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
                if (r.readable)
                    r.value = std::string(text ? text : "",
                                          static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                break;
            }
            case PreferenceType::None:
                WarnOnce(key, "has no known type and cannot be read");
                return std::nullopt;
        }
        if (!r.readable)
            WarnOnce(key, fmt::format("is damaged ({} held as {})", NameOf(r.type),
                                      StorageName(storage)));
        return r;
    }

    // A read that fails says nothing certain about the saved values: keeping away from the
    // file for the rest of the run keeps defaults from being written over them.
    void ReadFailed(std::string_view key, int rc) const {
        Log::Error(
            "Preference store '{}': cannot read '{}' ({}); no changes will be written to "
            "it during this run",
            path, key, sqlite3_errmsg(db));
        if (direct && db && outcome != StoreOpenOutcome::InMemory) {
            handsOff = true;
            problem = PlayerReason(rc, sqlite3_system_errno(db));
        }
    }

    template <class T>
    T Get(std::string_view key, PreferenceType type, T defaultValue) const {
        std::optional<Row> r = Lookup(key);
        if (!r || r->type != type || !r->readable) return defaultValue;
        return std::get<T>(r->value);
    }

    bool Put(std::string_view key, std::optional<Value> value) {
        waiting.insert_or_assign(std::string(key), std::move(value));
        if (depth > 0) return true;
        return Flush(false);
    }

    bool WipeAll() {
        waiting.clear();
        waitingWipe = true;
        if (depth > 0) return true;
        return Flush(false);
    }

    bool HasWaiting() const { return waitingWipe || !waiting.empty(); }

    // Writes every waiting change in one SQLite transaction. `now`: try even if the last
    // attempt was a moment ago.
    bool Flush(bool now) {
        if (!HasWaiting()) return true;
        if (!db) {
            Log::Error("Preference store '{}': no database, changes not written", path);
            return false;
        }
        if (handsOff) {
            // An asked-for retry of a file this run keeps away from is no news.
            if (!now)
                Log::Error("Preference store '{}': changes are kept in memory only ({})", path,
                           problem);
            return false;
        }
        const auto t = std::chrono::steady_clock::now();
        if (!now && !problem.empty() && t - lastAttempt < kRetryInterval) {
            Log::Error("Preference store '{}': cannot be written ({}); the change waits in memory",
                       path, problem);
            return false;
        }
        lastAttempt = t;
        if (!direct && !Reconnect()) return false;
        std::string failedKey;
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && waitingWipe) rc = Step(removeAll.get(), nullptr, "*", failedKey);
        for (auto& [key, value] : waiting) {
            if (rc != SQLITE_OK) break;
            rc = Step(value ? upsert.get() : remove.get(), value ? &*value : nullptr, key,
                      failedKey);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            const int code =
                sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
            const int err = sqlite3_system_errno(db);
            const std::string message =
                failedKey.empty() ? std::string(sqlite3_errmsg(db)) : failedKey;
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            problem = PlayerReason(code, err);
            Log::Error(
                "Preference store '{}': cannot write {} change(s) ({}: {}); they are kept in "
                "memory and written when the file can be",
                path, waiting.size() + (waitingWipe ? 1 : 0), problem, message);
            return false;
        }
        waiting.clear();
        waitingWipe = false;
        if (!problem.empty()) {
            Log::Info("Preference store '{}': saving works again", path);
            problem.clear();
        }
        return true;
    }

    // One row written inside the open transaction; SQLITE_OK or the failure's code.
    int Step(sqlite3_stmt* s, const Value* value, const std::string& key, std::string& failed) {
        if (!s) return SQLITE_ERROR;
        ResetOnExit guard{s};
        if (sqlite3_bind_parameter_count(s) > 0) BindText(s, 1, key);
        if (value) {
            static const char* const kNames[] = {"int", "float", "string"};
            sqlite3_bind_text(s, 2, kNames[value->index()], -1, SQLITE_STATIC);
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int>)
                        sqlite3_bind_int(s, 3, v);
                    else if constexpr (std::is_same_v<T, float>)
                        sqlite3_bind_double(s, 3, static_cast<double>(v));
                    else
                        BindText(s, 3, v);
                },
                *value);
        }
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE) return rc;
        if (hook) {
            try {
                hook(key);
            } catch (const std::exception& e) {
                failed = fmt::format("interrupted after '{}': {}", key, e.what());
                return SQLITE_IOERR;
            }
        }
        return SQLITE_OK;
    }

    // Reaches the file again after trouble at opening; never moves anything aside.
    bool Reconnect() {
        if (const auto why = MakeFolder()) {
            Log::Error(
                "Preference store '{}': the folder still cannot be made ({}); changes wait "
                "in memory",
                path, *why);
            return false;
        }
        Connection c = Opener(path).Run();
        if (!c.db) {
            problem = c.damaged ? "the save is damaged" : PlayerReason(c.rc, c.systemError);
            Log::Error("Preference store '{}' still cannot be written ({}); changes wait in memory",
                       path, c.reason);
            return false;
        }
        const StoreOpenOutcome before = outcome;
        Adopt(c.db, StoreOpenOutcome::Opened);
        outcome = before == StoreOpenOutcome::InMemory ? StoreOpenOutcome::Opened : before;
        if (c.rowsToMend) MendRows();
        return true;
    }
};

SqlitePreferenceStore::SqlitePreferenceStore(std::string path) : impl_(std::make_unique<Impl>()) {
    impl_->path = std::move(path);
    impl_->Open();
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    impl_->depth = 0;
    impl_->Flush(true);
}

const std::string& SqlitePreferenceStore::Path() const {
    return impl_->path;
}
StoreOpenOutcome SqlitePreferenceStore::Outcome() const {
    return impl_->outcome;
}
bool SqlitePreferenceStore::IsPersistent() const {
    return impl_->direct && impl_->outcome != StoreOpenOutcome::InMemory;
}
const std::string& SqlitePreferenceStore::DamagedPath() const {
    return impl_->damagedPath;
}
const std::string& SqlitePreferenceStore::OpenNote() const {
    return impl_->openNote;
}
bool SqlitePreferenceStore::HasWaitingChanges() const {
    return impl_->HasWaiting();
}

bool SqlitePreferenceStore::HasKey(std::string_view key) const {
    return impl_->Lookup(key).has_value();
}

PreferenceType SqlitePreferenceStore::TypeOf(std::string_view key) const {
    std::optional<Row> r = impl_->Lookup(key);
    return r ? r->type : PreferenceType::None;
}

int SqlitePreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    return impl_->Get<int>(key, PreferenceType::Int, defaultValue);
}

bool SqlitePreferenceStore::SetInt(std::string_view key, int value) {
    return impl_->Put(key, Value(value));
}

float SqlitePreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    return impl_->Get<float>(key, PreferenceType::Float, defaultValue);
}

bool SqlitePreferenceStore::SetFloat(std::string_view key, float value) {
    // SQLite turns a bound NaN into NULL, which the table refuses.
    if (std::isnan(value)) {
        Log::Error("Preference store '{}': refused to store NaN under '{}'", impl_->path, key);
        return false;
    }
    return impl_->Put(key, Value(value));
}

std::string SqlitePreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    return impl_->Get<std::string>(key, PreferenceType::String, std::string(defaultValue));
}

bool SqlitePreferenceStore::SetString(std::string_view key, std::string_view value) {
    return impl_->Put(key, Value(std::string(value)));
}

bool SqlitePreferenceStore::DeleteKey(std::string_view key) {
    return impl_->Put(key, std::nullopt);
}

bool SqlitePreferenceStore::DeleteAll() {
    return impl_->WipeAll();
}

void SqlitePreferenceStore::BeginTransaction() {
    if (impl_->depth++ > 0) return;
    impl_->waitingBefore = impl_->waiting;
    impl_->wipeBefore = impl_->waitingWipe;
}

void SqlitePreferenceStore::RollbackTransaction() {
    if (impl_->depth == 0 || --impl_->depth > 0) return;
    impl_->waiting = std::move(impl_->waitingBefore);
    impl_->waitingWipe = impl_->wipeBefore;
    impl_->waitingBefore.clear();
}

bool SqlitePreferenceStore::CommitTransaction() {
    if (impl_->depth > 0 && --impl_->depth > 0) return true;
    return impl_->Flush(false);
}

std::string SqlitePreferenceStore::Problem() const {
    return impl_->problem;
}

bool SqlitePreferenceStore::Retry() {
    if (impl_->depth > 0) return false;
    return impl_->Flush(true);
}

void SqlitePreferenceStore::SetWriteHook(std::function<void(std::string_view key)> hook) {
    impl_->hook = std::move(hook);
}

}  // namespace engine
