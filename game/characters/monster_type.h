#pragma once
// The kinds of monster. A kind picks the close-up model the showcase stage
// shows while the scream overlay is up (MonsterRoom, ScreamUI).

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"

namespace game {

enum class MonsterType : int32_t {
    M_1 = 0,  // horns
    M_2 = 1,  // a single big eye
    M_3 = 2,  // long arms
    M_4 = 3,  // hunched giant
    M_5 = 4,  // spiky
};

// The names logs and content use ("M_3").
constexpr auto EnumNamesOf(MonsterType) {
    using enum MonsterType;
    return engine::EnumNames<MonsterType>(
        "MonsterType", {{M_1, "M_1"}, {M_2, "M_2"}, {M_3, "M_3"}, {M_4, "M_4"}, {M_5, "M_5"}});
}
using engine::ToString;

}  // namespace game
