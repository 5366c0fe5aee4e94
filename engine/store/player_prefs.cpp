/*
 * Sends each static preference call on to the store that is current at that moment. One
 * process-wide pointer holds the choice, and store() reads it afresh on every call, so a
 * replacement takes effect from the next call. No values are carried over from the old store.
 */
#include "engine/store/player_prefs.h"

#include "engine/store/memory_preference_store.h"

namespace engine {

namespace {
// Returns the pointer by reference so that SetStore can assign through it.
PreferenceStore*& Current() {
    static PreferenceStore* current = nullptr;
    return current;
}
// Built on first use and then kept: values written before SetStore(&file) are hidden while that
// store is set and readable again after SetStore(nullptr).
PreferenceStore& Fallback() {
    static MemoryPreferenceStore fallback;
    return fallback;
}
}  // namespace

void PlayerPrefs::SetStore(PreferenceStore* store) {
    Current() = store;
}

PreferenceStore& PlayerPrefs::store() {
    PreferenceStore* s = Current();
    return s ? *s : Fallback();
}

bool PlayerPrefs::HasKey(std::string_view key) {
    return store().HasKey(key);
}
PreferenceType PlayerPrefs::TypeOf(std::string_view key) {
    return store().TypeOf(key);
}
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return store().GetInt(key, defaultValue);
}
bool PlayerPrefs::SetInt(std::string_view key, int value) {
    return store().SetInt(key, value);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return store().GetFloat(key, defaultValue);
}
bool PlayerPrefs::SetFloat(std::string_view key, float value) {
    return store().SetFloat(key, value);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return store().GetString(key, defaultValue);
}
bool PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    return store().SetString(key, value);
}
bool PlayerPrefs::DeleteKey(std::string_view key) {
    return store().DeleteKey(key);
}
bool PlayerPrefs::DeleteAll() {
    return store().DeleteAll();
}
// Do not call SetStore before the matching commit or rollback, which would otherwise reach a
// different store.
void PlayerPrefs::BeginTransaction() {
    store().BeginTransaction();
}
bool PlayerPrefs::CommitTransaction() {
    return store().CommitTransaction();
}
void PlayerPrefs::RollbackTransaction() {
    store().RollbackTransaction();
}
// The fallback inherits the base version, so this is empty there although nothing reaches the
// disk.
std::string PlayerPrefs::Problem() {
    return store().Problem();
}
bool PlayerPrefs::Retry() {
    return store().Retry();
}

}  // namespace engine
