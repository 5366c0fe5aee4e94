#pragma once
// SField<T>: one saved value kept in the preference store under one key. It
// reads the stored value when constructed (writing the default when the key is
// missing) and writes through at every change, so there is no save step.
//
// Encodings: int, float and string use the store's entries of those types; a
// bool is an integer entry (1 / 0, read as "not 0"); any other type is a string
// entry holding the JSON text of the value.

#include <string>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/store/player_prefs.h"
#include "game/save/sdata_counter.h"
#include "game/save/value_text.h"

namespace game {

template <class T>
class SField {
  public:
    // Takes the next counter key unless `ownPrefix` is given.
    explicit SField(T defaultValue, const char* ownPrefix = nullptr)
        : _currentPrefix(ownPrefix ? std::string(ownPrefix) : SDataCounter::Peek()),
          _value(std::move(defaultValue)) {
        Load();
        if (!ownPrefix) SDataCounter::Take();
    }
    SField(T defaultValue, const std::string& ownPrefix)
        : _currentPrefix(ownPrefix), _value(std::move(defaultValue)) {
        Load();
    }

    const T& Value() const { return _value; }
    // Stores the value and writes it at once, even when it is unchanged.
    void SetValue(T v) {
        _value = std::move(v);
        Save();
    }
    const std::string& key() const { return _currentPrefix; }

    void Load() {
        using engine::PlayerPrefs;
        const engine::PreferenceType stored = PlayerPrefs::TypeOf(_currentPrefix);
        if (stored == engine::PreferenceType::None) {
            Save();
            return;
        }
        if (stored != StoredType()) {
            // Another type under this key is a damaged entry, not a value to convert.
            engine::Log::Warning("Saved value '{}' is not of its type; keeping its default",
                                 _currentPrefix);
            return;
        }
        if constexpr (std::is_same_v<T, int>) {
            _value = PlayerPrefs::GetInt(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, float>) {
            _value = PlayerPrefs::GetFloat(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            _value = PlayerPrefs::GetString(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, bool>) {
            _value = PlayerPrefs::GetInt(_currentPrefix, _value ? 1 : 0) != 0;
        } else {
            T loaded = _value;
            if (ValueFromJsonText(PlayerPrefs::GetString(_currentPrefix, ""), loaded,
                                  _currentPrefix))
                _value = std::move(loaded);
        }
    }

    void Save() const {
        using engine::PlayerPrefs;
        if constexpr (std::is_same_v<T, int>) {
            PlayerPrefs::SetInt(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, float>) {
            PlayerPrefs::SetFloat(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            PlayerPrefs::SetString(_currentPrefix, _value);
        } else if constexpr (std::is_same_v<T, bool>) {
            PlayerPrefs::SetInt(_currentPrefix, _value ? 1 : 0);
        } else {
            PlayerPrefs::SetString(_currentPrefix, ValueToJsonText(_value));
        }
    }

  private:
    static constexpr engine::PreferenceType StoredType() {
        if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>)
            return engine::PreferenceType::Int;
        else if constexpr (std::is_same_v<T, float>)
            return engine::PreferenceType::Float;
        else
            return engine::PreferenceType::String;
    }

    std::string _currentPrefix;
    T _value;
};

}  // namespace game
