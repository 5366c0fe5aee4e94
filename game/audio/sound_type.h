#pragma once
// The kinds of sound the game requests.

namespace game {

enum class SoundType {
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
    MainMelody2 = 10,
    Hub_Melody = 11,
    Pick_Key = 12,
    Star = 13,
    Chase = 14,
    hit_Door = 15,
};
const char* ToString(SoundType t);
// The kind of a name as written in content ("DoorOpen"); None when unknown.
SoundType SoundTypeFromName(const char* name);

}  // namespace game
