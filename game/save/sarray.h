/*
 * Each element and the length are separate SField objects, so loading, defaults and write-through
 * all come from SField. The constructor settles the length first, then builds one field for each
 * index below it. Bounds checks go by the fields in memory, while Length() reads the saved length
 * field.
 */
#pragma once
// SArray<T>: a saved array with one store entry per element ("A<p>-<i>") and
// one for its length ("A<p>-Len"). Accessing an index at or past the length
// logs the overflow error and throws std::out_of_range: the one saved-data
// failure that reaches callers.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/save/sdata_counter.h"
#include "game/save/sfield.h"

namespace game {

inline constexpr const char* kSArrayOverflow =
    "Overflow of SArray values. [!!!] USE AddNew(T value) method if u wont resize SArray [!!!]";

template <class T>
class SArray {
  public:
    // Without ownPrefix the whole array uses up one counter key: its inner fields get explicit
    // keys, and Take() runs once at the end. With counter key 7 the entries are A7-Len, A7-0, A7-1
    // and so on.
    explicit SArray(const std::vector<T>& defValues, const char* ownPrefix = nullptr)
        : _currentPrefix(ownPrefix ? std::string(ownPrefix) : SDataCounter::Peek()),
          _lenght(std::make_unique<SField<int>>(static_cast<int>(defValues.size()),
                                                "A" + _currentPrefix + "-Len")) {
        for (int i = 0; i < _lenght->Value(); ++i) {
            // A stored length wins over the number of defaults: with 5 stored and 3 defaults,
            // indexes 3 and 4 fall back to T{}.
            T def = i < static_cast<int>(defValues.size()) ? defValues[i] : T{};
            _values.push_back(std::make_unique<SField<T>>(def, ElementKey(i)));
        }
        if (!ownPrefix) SDataCounter::Take();
    }

    int Length() const { return _lenght->Value(); }

    const T& Get(int index) const { return _values[Checked(index)]->Value(); }
    void Set(int index, T value) { _values[Checked(index)]->SetValue(std::move(value)); }

    void AddNew(T value) {
        // With 3 fields present, n becomes 4 and the new element's key ends in -3.
        const int n = static_cast<int>(_values.size()) + 1;
        _lenght->SetValue(n);
        _values.push_back(std::make_unique<SField<T>>(std::move(value), ElementKey(n - 1)));
    }

    void SaveAll() const {
        for (auto& v : _values) v->Save();
    }
    void Save(int index) const { _values[Checked(index)]->Save(); }

    std::string ToString() const {
        std::string out = _currentPrefix + " { ";
        for (auto& v : _values) out += ElementToText(v->Value()) + "; ";
        return out + " }";
    }

  private:
    std::string ElementKey(int i) const { return "A" + _currentPrefix + "-" + std::to_string(i); }
    size_t Checked(int index) const {
        if (index < 0 || index >= static_cast<int>(_values.size())) {
            engine::Log::Error("{}", kSArrayOverflow);
            throw std::out_of_range(kSArrayOverflow);
        }
        return static_cast<size_t>(index);
    }

    // Must stay declared above _lenght: members initialise in declaration order, and the length's
    // key is built from this prefix.
    std::string _currentPrefix;
    std::vector<std::unique_ptr<SField<T>>> _values;
    std::unique_ptr<SField<int>> _lenght;
};

}  // namespace game
