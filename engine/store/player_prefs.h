#pragma once
// The process-wide preference store the game reads and writes through.
//
// The app sets the file store at start-up (SetStore); until then, and after
// SetStore(nullptr), calls go to a built-in memory store that lives for the whole
// process and starts empty. Main thread only.

#include <string>
#include <string_view>

#include "engine/store/preference_store.h"

namespace engine {

class PlayerPrefs {
  public:
    // Not owned: the caller keeps `store` alive until it is replaced or reset with nullptr.
    static void SetStore(PreferenceStore* store);
    // The current store; never null.
    static PreferenceStore& store();

    // The PreferenceStore operations on the current store (same contract).
    static bool HasKey(std::string_view key);
    static PreferenceType TypeOf(std::string_view key);
    static int GetInt(std::string_view key, int defaultValue = 0);
    static bool SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static bool SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool SetString(std::string_view key, std::string_view value);
    static bool DeleteKey(std::string_view key);
    static bool DeleteAll();
    static void BeginTransaction();
    static bool CommitTransaction();
    static void RollbackTransaction();
    static std::string Problem();
    static bool Retry();
};

}  // namespace engine
