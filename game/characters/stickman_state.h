#pragma once
// The character states a rigged figure can show. Behaviours set these on the
// rig (Stickmen::SetState); the animation map turns them into the names of
// the figure's animation states.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace game {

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

// The enumerator's name ("Hit_Door"); "?" for a value outside the list.
const char* ToString(StickmanState s);
// Reads an enumerator's name (exact spelling); false when it names none.
bool StickmanStateFromName(std::string_view name, StickmanState& out);

// Content form: the enumerator's name, or its integer value.
void to_json(nlohmann::json& j, const StickmanState& s);
void from_json(const nlohmann::json& j, StickmanState& s);

}  // namespace game
