/*
 * Gives character states a numbered enum and a table of their text names. SetState and other
 * callers pass the enum value, and the text form, as in the rig's error message, comes from
 * ToString, which is brought into this namespace beside the table.
 */
#pragma once
// The character states a rigged figure can show. Behaviours set these on the
// rig (Stickmen::SetState); the animation map turns them into the names of
// the figure's animation states.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"

namespace game {

// The numbers are written out and run from 0 to 14 without gaps. Add new states at the end:
// renumbering one changes the meaning of a number already stored.
enum class StickmanState : int32_t {
    Idle = 0,
    Walk = 1,
    Run = 2,
    Punch = 3,
    HandTake = 4,
    HandGrab = 5,
    Win = 6,
    Dead = 7,
    Attack = 8,
    StandUp = 9,
    Dance = 10,
    Play = 11,
    Scream = 12,
    Leg = 13,
    Hit_Door = 14,
};

// The unnamed argument only selects this overload by its type; its value is not read. A state
// added to the enum needs its own row here too.
constexpr auto EnumNamesOf(StickmanState) {
    using enum StickmanState;
    return engine::EnumNames<StickmanState>("StickmanState", {{Idle, "Idle"},
                                                              {Walk, "Walk"},
                                                              {Run, "Run"},
                                                              {Punch, "Punch"},
                                                              {HandTake, "HandTake"},
                                                              {HandGrab, "HandGrab"},
                                                              {Win, "Win"},
                                                              {Dead, "Dead"},
                                                              {Attack, "Attack"},
                                                              {StandUp, "StandUp"},
                                                              {Dance, "Dance"},
                                                              {Play, "Play"},
                                                              {Scream, "Scream"},
                                                              {Leg, "Leg"},
                                                              {Hit_Door, "Hit_Door"}});
}
using engine::ToString;

}  // namespace game
