#pragma once
// SList<T>: a saved list kept as one string entry, its elements' texts joined by
// a separator. Reading splits the text at every single character of the
// separator (not at the separator as a whole) and drops empty pieces, so integer
// lists come back exactly. Every change rewrites the whole entry at once.

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/player_prefs.h"
#include "game/save/sdata_counter.h"
#include "game/save/value_text.h"

namespace game {

inline constexpr const char* kDefaultListSeparator = " {next}\n";

template <class T>
class SList {
  public:
    explicit SList(std::vector<T> defValues, const char* ownPrefix = nullptr,
                   const char* sep = nullptr)
        : _sep(sep ? sep : kDefaultListSeparator),
          _currentPrefix(ownPrefix ? std::string(ownPrefix) : SDataCounter::Peek()),
          _list(std::move(defValues)) {
        Load();
        if (!ownPrefix) SDataCounter::Take();
    }

    void Load() {
        using engine::PlayerPrefs;
        const engine::PreferenceType stored = PlayerPrefs::TypeOf(_currentPrefix);
        if (stored == engine::PreferenceType::None) {
            Save();
            return;
        }
        if (stored != engine::PreferenceType::String) {
            engine::Log::Warning("Saved list '{}' is not of its type; keeping its default",
                                 _currentPrefix);
            return;
        }
        _list.clear();
        const std::string text = PlayerPrefs::GetString(_currentPrefix, "");
        std::string piece;
        auto flush = [&] {
            if (piece.empty()) return;
            T v{};
            // A damaged piece is skipped rather than read as a made-up value.
            if (ElementFromText(piece, v))
                _list.push_back(std::move(v));
            else
                engine::Log::Warning("Saved list '{}' holds an unreadable element '{}'; skipped",
                                     _currentPrefix, piece);
            piece.clear();
        };
        for (char ch : text) {
            if (_sep.find(ch) != std::string::npos)
                flush();
            else
                piece.push_back(ch);
        }
        flush();
    }

    void Save() const { engine::PlayerPrefs::SetString(_currentPrefix, ToString()); }

    std::string ToString() const {
        std::string out;
        for (size_t i = 0; i < _list.size(); ++i) {
            if (i) out += _sep;
            out += ElementToText(_list[i]);
        }
        return out;
    }

    // The list itself: changes made through it are written at the next Save().
    std::vector<T>& ListData() { return _list; }
    const std::vector<T>& ListData() const { return _list; }
    int Count() const { return static_cast<int>(_list.size()); }
    const std::string& key() const { return _currentPrefix; }

    // Reading does not touch the store; an index outside the list throws std::out_of_range.
    const T& operator[](int index) const { return _list.at(Checked(index)); }
    void Set(int index, T value) {
        _list.at(Checked(index)) = std::move(value);
        Save();
    }

    void Add(T item) {
        _list.push_back(std::move(item));
        Save();
    }
    bool Remove(const T& item) {
        auto it = std::find(_list.begin(), _list.end(), item);
        const bool found = it != _list.end();
        if (found) _list.erase(it);
        Save();
        return found;
    }
    void Clear() {
        _list.clear();
        Save();
    }
    void RemoveAt(int index) {
        _list.erase(_list.begin() + static_cast<long>(Checked(index)));
        Save();
    }
    int RemoveAll(const std::function<bool(const T&)>& match) {
        const auto n = std::erase_if(_list, match);
        Save();
        return static_cast<int>(n);
    }

  private:
    size_t Checked(int index) const {
        if (index < 0 || index >= static_cast<int>(_list.size()))
            throw std::out_of_range("SList index " + std::to_string(index) + " out of range");
        return static_cast<size_t>(index);
    }

    std::string _sep;
    std::string _currentPrefix;
    std::vector<T> _list;
};

}  // namespace game
