#pragma once
// The behaviour states of a monster (Monster::State). Writing one also sets
// the monster's rig and movement dust (see monster.h).

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"

namespace game {

enum class MonsterState : int32_t {
    Idle = 0,      // standing in a patrol room
    Patrule = 1,   // walking to a patrol room
    Follow = 2,    // pursuing the companion
    Scream = 3,    // standing and screaming
    Attack = 4,    // catching the companion
    KickDoor = 5,  // kicking a jammed door
};

// The names logs and content use ("Patrule").
constexpr auto EnumNamesOf(MonsterState) {
    using enum MonsterState;
    return engine::EnumNames<MonsterState>("MonsterState", {{Idle, "Idle"},
                                                            {Patrule, "Patrule"},
                                                            {Follow, "Follow"},
                                                            {Scream, "Scream"},
                                                            {Attack, "Attack"},
                                                            {KickDoor, "KickDoor"}});
}
using engine::ToString;

}  // namespace game
