#pragma once
// A persistent map from string keys to one integer, float or string value each.
//
// Contract shared by every store:
// - A key holds exactly one value of one type; setting a key replaces its value and type.
// - A Get returns `defaultValue` when the key is missing or holds another type (an integer
//   entry is not read as a float, nor a float as an integer; no conversions).
// - Keys and strings are byte strings (UTF-8 by convention), stored verbatim: empty keys,
//   quotes, SQL metacharacters and embedded zero bytes are all ordinary characters.
// - A Set or Delete returns true once the change is committed (for a file store: durable
//   when the call returns); false, with an error log line, when it could not be made.
//   A float NaN cannot be stored: SetFloat(key, NaN) returns false and changes nothing.
// - Stores are used from one thread at a time (the game's main thread).

#include <string>
#include <string_view>

namespace engine {

class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    // True when the key holds a value of any type.
    virtual bool HasKey(std::string_view key) const = 0;

    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual bool SetInt(std::string_view key, int value) = 0;

    virtual float GetFloat(std::string_view key, float defaultValue) const = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;

    virtual std::string GetString(std::string_view key, std::string_view defaultValue) const = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;

    // Removing a missing key succeeds and changes nothing.
    virtual bool DeleteKey(std::string_view key) = 0;
    virtual bool DeleteAll() = 0;
};

}  // namespace engine
