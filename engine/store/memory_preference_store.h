#pragma once
// A preference store held in memory only: the same semantics as the file store,
// gone when the object is destroyed. For tests and as the fallback of PlayerPrefs.

#include <map>
#include <string>
#include <variant>

#include "engine/store/preference_store.h"

namespace engine {

class MemoryPreferenceStore final : public PreferenceStore {
  public:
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

  private:
    using Value = std::variant<int, float, std::string>;
    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
