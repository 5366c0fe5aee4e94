#pragma once
// The saved record of progress and settings, reached as SLS::Data(). Its
// wrappers take the store keys "0" to "10" in the order they are built, which is
// the stored format: never reorder, insert or remove a field.

#include <array>
#include <memory>

#include "game/save/sfield.h"
#include "game/save/slist.h"

namespace game {

class SData {
  public:
    SData();

    // Keys "0".."3": the level to play, the reported level and attempt counters, coins.
    SField<int> Level{1};
    SField<int> LevelAnalytic{1};
    SField<int> LevelCountAnalytic{1};
    SField<int> Coins{0};
    // The default ownership list (not stored itself).
    std::array<int, 10> skin{};
    // Keys "4".."9".
    SField<int> TutorDone{0};
    SField<int> CurrentSkinID{0};
    SField<int> LevelsPassed{0};
    SField<bool> MusicActive{true};
    SField<bool> SoundActive{true};
    SField<bool> VibroActive{true};
    // Key "10", built last: element i is 1 when skin i is owned.
    std::unique_ptr<SList<int>> AvalibeSkin;

    // The counter of keys handed out so far (never reset during a run).
    static int Count() { return SDataCounter::value(); }
};

class SLS {
  public:
    // The record, created (reading every saved value from the current store) on
    // first use.
    static SData& Data();
    // Drops the record and restarts the key counter: the next Data() reads the
    // record anew from the store current then, as on a fresh launch. For whoever
    // closes or replaces the store the record was read from (a tool that boots
    // the game more than once in a process); references to the old record dangle.
    static void Unload();
    // Unload, for tests that build the record over a store of their own.
    static void ResetForTests();
};

}  // namespace game
