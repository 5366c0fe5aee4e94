#pragma once
// The preference store on an SQLite file: one table
//   prefs(key TEXT PRIMARY KEY,
//         type TEXT NOT NULL CHECK (type IN ('int','float','string')), value NOT NULL)
// in WAL mode with synchronous=FULL, each Set/Delete its own committed transaction,
// every key and value passed as a bound parameter.
//
// Opening never fails; the game always starts:
// - missing parent folders are created; a missing file becomes a fresh store;
// - a file that cannot be opened for writing, is not a database, fails the integrity
//   check or holds a `prefs` table of another shape (or other tables and no `prefs`) is
//   renamed to `<path>.damaged-<UTC yyyymmddThhmmssZ>` together with its -wal, -shm and
//   -journal files (never deleted: it is kept for the player), a warning is logged and a
//   fresh store is created at `path`;
// - when no file can be used (the folder cannot be created or written, the damaged file
//   cannot be moved, the file is locked by another process, the disk is full) the store
//   lives in memory for this run and an error is logged; a healthy-but-busy file is left
//   untouched.

#include <memory>
#include <string>

#include "engine/core/enum_names.h"
#include "engine/store/preference_store.h"

namespace engine {

enum class StoreOpenOutcome {
    Opened,           // an existing store was opened
    Created,          // no file was there; a fresh one was created
    ReplacedDamaged,  // the file was damaged, moved aside, and a fresh one created
    InMemory,         // no usable file: values last until the store is destroyed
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
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    const std::string& Path() const;  // as given to the constructor
    StoreOpenOutcome Outcome() const;
    bool IsPersistent() const;  // false exactly when Outcome() is InMemory
    // Where the damaged file was moved (always set with ReplacedDamaged; also set with
    // InMemory when no fresh file could be created after the move); empty otherwise.
    const std::string& DamagedPath() const;

    bool HasKey(std::string_view key) const override;

    int GetInt(std::string_view key, int defaultValue) const override;
    bool SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue) const override;
    bool SetFloat(std::string_view key, float value) override;

    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    bool SetString(std::string_view key, std::string_view value) override;

    bool DeleteKey(std::string_view key) override;
    bool DeleteAll() override;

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
// the cost of one fsync per Set is worth the promise "durable when the call returns".
