#pragma once
// The behaviour states of a monster (Monster::State). Writing one also sets
// the monster's rig and movement dust (see monster.h).

#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

enum class MonsterState : int32_t {
    Idle = 0,      // standing in a patrol room
    Patrule = 1,   // walking to a patrol room
    Follow = 2,    // pursuing the companion
    Scream = 3,    // standing and screaming
    Attack = 4,    // catching the companion
    KickDoor = 5,  // kicking a jammed door
};

// The enumerator's name ("Patrule"); "?" for a value outside the list.
const char* ToString(MonsterState s);

// Content form: the enumerator's name, or its integer value.
void to_json(nlohmann::json& j, const MonsterState& s);
void from_json(const nlohmann::json& j, MonsterState& s);

}  // namespace game
