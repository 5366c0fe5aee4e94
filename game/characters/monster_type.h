#pragma once
// The kinds of monster. A kind picks the close-up model the showcase stage
// shows while the scream overlay is up (MonsterRoom, ScreamUI).

#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

enum class MonsterType : int32_t {
    M_1 = 0,  // horns
    M_2 = 1,  // a single big eye
    M_3 = 2,  // long arms
    M_4 = 3,  // hunched giant
    M_5 = 4,  // spiky
};

// The enumerator's name ("M_3"); "?" for a value outside the list.
const char* ToString(MonsterType t);

// Content form: the enumerator's name, or its integer value.
void to_json(nlohmann::json& j, const MonsterType& t);
void from_json(const nlohmann::json& j, MonsterType& t);

}  // namespace game
