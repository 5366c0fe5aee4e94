/*
 * Keeps typed preferences in a map in memory, with nothing here writing them to disk. Each entry
 * holds one int, float or string, and the setters replace both value and type. The getters share
 * one lookup that falls back to the caller's default.
 */
#include "engine/store/memory_preference_store.h"

#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {
// Null means either that the key is absent or that it holds another type; no conversion takes
// place, so an int 3 read through GetFloat yields the default.
template <class T, class Map>
const T* Find(const Map& values, std::string_view key) {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
}
}  // namespace

bool MemoryPreferenceStore::HasKey(std::string_view key) const {
    return values_.contains(key);
}

PreferenceType MemoryPreferenceStore::TypeOf(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return PreferenceType::None;
    // Indexed by the position of the held alternative, so this order must match the variant's:
    // index 1 gives Float.
    constexpr PreferenceType kTypes[] = {PreferenceType::Int, PreferenceType::Float,
                                         PreferenceType::String};
    return kTypes[it->second.index()];
}

int MemoryPreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    const int* v = Find<int>(values_, key);
    return v ? *v : defaultValue;
}

bool MemoryPreferenceStore::SetInt(std::string_view key, int value) {
    values_.insert_or_assign(std::string(key), value);
    return true;
}

float MemoryPreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const float* v = Find<float>(values_, key);
    return v ? *v : defaultValue;
}

bool MemoryPreferenceStore::SetFloat(std::string_view key, float value) {
    // Checked before the map is touched, so a refused NaN leaves the earlier value in place.
    // Infinities are accepted.
    if (std::isnan(value)) {
        Log::Error("Preference store: refused to store NaN under '{}'", key);
        return false;
    }
    values_.insert_or_assign(std::string(key), value);
    return true;
}

std::string MemoryPreferenceStore::GetString(std::string_view key,
                                             std::string_view defaultValue) const {
    const std::string* v = Find<std::string>(values_, key);
    return v ? *v : std::string(defaultValue);
}

bool MemoryPreferenceStore::SetString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), std::string(value));
    return true;
}

// Removing a key that is not there also counts as success.
bool MemoryPreferenceStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it != values_.end()) values_.erase(it);
    return true;
}

bool MemoryPreferenceStore::DeleteAll() {
    values_.clear();
    return true;
}

}  // namespace engine
