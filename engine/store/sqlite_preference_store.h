#pragma once
// The preference store on an SQLite file: one table
//   prefs(key TEXT PRIMARY KEY,
//         type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)
// in WAL mode with synchronous=FULL, each Set/Delete (or each transaction) one committed
// SQLite transaction, every key and value passed as a bound parameter.
//
// Opening never fails; the game always starts. The store tells damage from trouble:
// - damage is what SQLite itself reports as a corrupt file or not a database, a failed
//   integrity check that is not about single rows, or a `prefs` table of another shape (or
//   other tables and no `prefs`). Only then is the file renamed to
//   `<path>.damaged-<UTC yyyymmddThhmmssZ>` with its -wal, -shm and -journal files (never
//   deleted: it is kept for the player), a warning logged and a fresh store created;
// - rows the integrity check names (a NULL or a type outside the CHECK) are removed one by
//   one, each with a warning naming its key; the rest of the save is kept;
// - a 0-byte file is used as a fresh store, with a warning;
// - trouble is everything else: an I/O error, a full disk, a read-only file or folder, a
//   lock held by another process, no memory. The file is left untouched byte for byte; the
//   values are read from it read-only when that is possible, changes are kept in memory,
//   Problem() says why they cannot be saved, and the waiting changes are written (in one
//   transaction) at the next write or Retry() once the trouble has passed. When the file
//   could not be read at all, nothing is ever written to it during this run, so a fresh
//   game in memory never overwrites the saved one.
// A write that fails later (the disk fills up during play) is trouble the same way: the
// change stays in memory and waits for the next attempt, together with every later change.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/enum_names.h"
#include "engine/store/preference_store.h"

namespace engine {

enum class StoreOpenOutcome {
    Opened,           // an existing store was opened
    Created,          // no file was there; a fresh one was created
    ReplacedDamaged,  // the file was damaged, moved aside, and a fresh one created
    InMemory,         // the file cannot be used now: values live in memory (see Problem)
};
constexpr auto EnumNamesOf(StoreOpenOutcome) {
    using enum StoreOpenOutcome;
    return EnumNames<StoreOpenOutcome>("StoreOpenOutcome", {{Opened, "Opened"},
                                                            {Created, "Created"},
                                                            {ReplacedDamaged, "ReplacedDamaged"},
                                                            {InMemory, "InMemory"}});
}

class SqlitePreferenceStore final : public PreferenceStore {
  public:
    // `path`: the database file (e.g. "<data dir>/prefs.db"); empty means in memory.
    explicit SqlitePreferenceStore(std::string path);
    ~SqlitePreferenceStore() override;  // a last Retry() of what is waiting
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    const std::string& Path() const;  // as given to the constructor
    StoreOpenOutcome Outcome() const;
    // True while the values are backed by the file (false when opened InMemory, until a
    // retry reaches the file).
    bool IsPersistent() const;
    // Where the damaged file was moved (always set with ReplacedDamaged; also set with
    // InMemory when no fresh file could be created after the move); empty otherwise.
    const std::string& DamagedPath() const;
    // What the player should hear about the opening even when saving works: the save was
    // damaged and set aside, or the file was empty. Empty when the save opened normally.
    const std::string& OpenNote() const;
    // True when changes are waiting in memory for the file.
    bool HasWaitingChanges() const;

    bool HasKey(std::string_view key) const override;
    PreferenceType TypeOf(std::string_view key) const override;

    int GetInt(std::string_view key, int defaultValue) const override;
    bool SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue) const override;
    bool SetFloat(std::string_view key, float value) override;

    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    bool SetString(std::string_view key, std::string_view value) override;

    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;

    void BeginTransaction() override;
    bool CommitTransaction() override;
    void RollbackTransaction() override;

    std::string Problem() const override;
    bool Retry() override;

    // Fault injection for tests: called with the key after each row is written to the
    // file inside a commit, before the commit ends. The hook may end the process (to prove
    // what the file holds then) or throw, which fails the commit like a write error.
    void SetWriteHook(std::function<void(std::string_view key)> hook);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine

// Why synchronous=FULL: in WAL mode a commit appends to the -wal file. For a process
// killed with SIGKILL, NORMAL would already keep every returned write (the append sits
// in the OS page cache, which outlives the process). FULL adds an fsync of the WAL per
// commit, so a write that returned also survives power loss or an OS crash (a phone
// whose battery dies). Preference writes are rare (settings, level end, purchases), so
// the cost of one fsync per commit is worth the promise "durable when the call returns".
