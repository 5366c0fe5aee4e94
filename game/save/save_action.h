#pragma once
// Player actions that change several saved values, kept whole on the disk.
//
// SaveAction holds one transaction of the preference store open across frames: a won
// level opens it when the win screen appears (its reward coins land one by one over the
// screen) and closes it when the level is left, so the coins, the level number and the
// counters reach the disk together or not at all. Closing it when none is open does
// nothing; a purchase, which happens in one call, uses engine::PreferenceTransaction.
//
// SaturatingAdd keeps a saved counter inside int: a sum past a limit stays at the limit,
// with a warning naming the counter.

#include <string_view>

namespace game {

class SaveAction {
  public:
    static void Begin();
    // False when the action's changes could not be made durable (they wait in memory).
    static bool End();
    // The game closes before the action ended (the win screen still up): nothing of it is
    // written, so the save stays as it was before the level was won.
    static void Abandon();
    static bool IsOpen();
};

int SaturatingAdd(int value, int add, std::string_view counter);

}  // namespace game
