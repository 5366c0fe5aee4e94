/*
 * Converts monster states to and from JSON. Writing goes through ToString, so output holds names;
 * reading takes either a number or an exact, case-sensitive name and throws on anything else,
 * leaving the target as it was.
 */
#include "game/characters/monster_state.h"

#include <stdexcept>
#include <string>

namespace game {

namespace {
// The states a name can be read as. One left out here would still be written by name but refused
// on reading.
constexpr MonsterState kAll[] = {MonsterState::Idle,   MonsterState::Patrule,
                                 MonsterState::Follow, MonsterState::Scream,
                                 MonsterState::Attack, MonsterState::KickDoor};
}  // namespace

const char* ToString(MonsterState s) {
    switch (s) {
        case MonsterState::Idle:
            return "Idle";
        case MonsterState::Patrule:
            return "Patrule";
        case MonsterState::Follow:
            return "Follow";
        case MonsterState::Scream:
            return "Scream";
        case MonsterState::Attack:
            return "Attack";
        case MonsterState::KickDoor:
            return "KickDoor";
    }
    return "?";
}

void to_json(nlohmann::json& j, const MonsterState& s) {
    j = ToString(s);
}

void from_json(const nlohmann::json& j, MonsterState& s) {
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        // The upper bound is KickDoor, the last state. The test runs on 64 bits, before the cast,
        // so 4294967296 is refused instead of narrowing to 0.
        if (v < 0 || v > 5)
            throw std::runtime_error("no MonsterState has the value " + std::to_string(v));
        s = static_cast<MonsterState>(v);
        return;
    }
    if (j.is_string()) {
        const auto name = j.get<std::string>();
        for (MonsterState m : kAll)
            if (name == ToString(m)) {
                s = m;
                return;
            }
    }
    throw std::runtime_error("not a MonsterState: " + j.dump());
}

}  // namespace game
