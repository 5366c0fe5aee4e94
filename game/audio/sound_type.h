/*
 * Numbers the sound kinds and pairs each with its text name. The same value travels through the
 * whole sound path: a requester raises it, SoundManager picks the permission from it,
 * SoundsStorage finds the clips by it, and the playing source keeps it so that stop requests can
 * find that source.
 */
#pragma once
// The kinds of sound the game requests.

#include "engine/core/enum_names.h"

namespace game {

enum class SoundType {
    // Also marks a pooled source that is free.
    None = 0,
    Lose = 1,
    Win = 2,
    MainMelody = 3,
    DoorOpen = 4,
    DoorClose = 5,
    MonsterScream1 = 6,
    MonsterScream2 = 7,
    MonsterScream3 = 8,
    Coin = 9,
    // The melodies are 3, 10 and 11, not a contiguous range, so SoundManager tests for them one by
    // one.
    MainMelody2 = 10,
    Hub_Melody = 11,
    Pick_Key = 12,
    Star = 13,
    Chase = 14,
    hit_Door = 15,
    Refuse = 16,  // a request turned down (a skin too dear)
};
// The argument is unnamed because only its type matters: it selects this table among overloads for
// other enums. The table is written by hand, so a new kind needs a row here as well as a value
// above.
constexpr auto EnumNamesOf(SoundType) {
    using enum SoundType;
    return engine::EnumNames<SoundType>("SoundType", {{None, "None"},
                                                      {Lose, "Lose"},
                                                      {Win, "Win"},
                                                      {MainMelody, "MainMelody"},
                                                      {DoorOpen, "DoorOpen"},
                                                      {DoorClose, "DoorClose"},
                                                      {MonsterScream1, "MonsterScream1"},
                                                      {MonsterScream2, "MonsterScream2"},
                                                      {MonsterScream3, "MonsterScream3"},
                                                      {Coin, "Coin"},
                                                      {MainMelody2, "MainMelody2"},
                                                      {Hub_Melody, "Hub_Melody"},
                                                      {Pick_Key, "Pick_Key"},
                                                      {Star, "Star"},
                                                      {Chase, "Chase"},
                                                      {hit_Door, "hit_Door"},
                                                      {Refuse, "Refuse"}});
}
using engine::ToString;

}  // namespace game
