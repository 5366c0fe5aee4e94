/*
 * Guards one preference-store transaction with a single flag, so a repeated Begin, End or Abandon
 * does not reach the store again.
 */
#include "game/save/save_action.h"

#include <climits>

#include "engine/core/log.h"
#include "engine/store/player_prefs.h"

namespace game {

namespace {
bool g_open = false;
}

void SaveAction::Begin() {
    if (g_open) return;
    g_open = true;
    engine::PlayerPrefs::BeginTransaction();
}

bool SaveAction::End() {
    if (!g_open) return true;
    // Cleared before the commit, so the action counts as closed even when the commit reports
    // failure.
    g_open = false;
    return engine::PlayerPrefs::CommitTransaction();
}

void SaveAction::Abandon() {
    if (!g_open) return;
    g_open = false;
    engine::PlayerPrefs::RollbackTransaction();
    engine::Log::Info("The game closed on an unfinished level end; it is not saved");
}

bool SaveAction::IsOpen() {
    return g_open;
}

int SaturatingAdd(int value, int add, std::string_view counter) {
    int sum = 0;
    if (!__builtin_add_overflow(value, add, &sum)) return sum;
    // A sum overflows only when both operands have the same sign, so the sign of add picks the
    // limit: 2147483600 + 100 gives 2147483647.
    const int limit = add > 0 ? INT_MAX : INT_MIN;
    engine::Log::Warning("The saved {} would pass its limit ({} + {}); it stays at {}", counter,
                         value, add, limit);
    return limit;
}

}  // namespace game
