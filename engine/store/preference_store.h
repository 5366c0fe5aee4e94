#pragma once
// A persistent map from string keys to one integer, float or string value each.
//
// Contract shared by every store:
// - A key holds exactly one value of one type; setting a key replaces its value and type.
// - A Get returns `defaultValue` when the key is missing or holds another type (an integer
//   entry is not read as a float, nor a float as an integer; no conversions). TypeOf says
//   which type a key holds, so a caller can tell "missing" from "of another type".
// - Keys and strings are byte strings (UTF-8 by convention), stored verbatim: empty keys,
//   quotes, SQL metacharacters and embedded zero bytes are all ordinary characters.
// - A Set or Delete returns true once the change is committed (for a file store: durable
//   when the call returns); false, with an error log line, when it could not be made
//   durable. A store that keeps values it could not write (see Problem) still reads them
//   back for the rest of the run. A float NaN cannot be stored: SetFloat(key, NaN) returns
//   false and changes nothing.
// - Between BeginTransaction and the matching CommitTransaction the changes are read back
//   at once but reach the disk together or not at all, when the outermost commit runs;
//   the Sets inside return true as accepted. Transactions nest (only the outermost commits).
// - Stores are used from one thread at a time (the game's main thread).

#include <string>
#include <string_view>

namespace engine {

enum class PreferenceType { None, Int, Float, String };

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    // True when the key holds a value of any type.
    virtual bool HasKey(std::string_view key) const = 0;
    // The type of the key's value; None when the key is missing.
    virtual PreferenceType TypeOf(std::string_view key) const = 0;

    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual bool SetInt(std::string_view key, int value) = 0;

    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;

    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;

    // Removing a missing key succeeds and changes nothing.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;

    // A store in memory commits everything at once: these only keep the nesting.
    virtual void BeginTransaction() { ++transactionDepth_; }
    // False when the changes of the transaction could not be made durable.
    virtual bool CommitTransaction() {
        if (transactionDepth_ > 0) --transactionDepth_;
        return true;
    }
    // Ends the outermost transaction without writing its changes: the store reads as it
    // did before it began. A store in memory has already applied them and keeps them.
    virtual void RollbackTransaction() {
        if (transactionDepth_ > 0) --transactionDepth_;
    }

    // Why changes cannot be saved right now, for the player ("the disk is full"); empty
    // while every accepted change is on the disk.
    virtual std::string Problem() const { return {}; }
    // Tries again to write what is waiting; true when nothing is left waiting.
    virtual bool Retry() { return true; }

  protected:
    int transactionDepth_ = 0;
};

// Opens a transaction on `store` for its lifetime, committing it when destroyed unless
// Commit was called first.
class PreferenceTransaction {
  public:
    explicit PreferenceTransaction(PreferenceStore& store) : store_(&store) {
        store_->BeginTransaction();
    }
    ~PreferenceTransaction() {
        if (store_) store_->CommitTransaction();
    }
    PreferenceTransaction(const PreferenceTransaction&) = delete;
    PreferenceTransaction& operator=(const PreferenceTransaction&) = delete;
    bool Commit() {
        PreferenceStore* s = store_;
        store_ = nullptr;
        return s ? s->CommitTransaction() : true;
    }

  private:
    PreferenceStore* store_;
};

}  // namespace engine
