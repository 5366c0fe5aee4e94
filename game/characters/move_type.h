#pragma once
// The pace of a navigation mover (Agent).

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/enum_names.h"

namespace game {

enum class MoveType : int32_t {
    None = 0,  // not moving; the rig shows Idle
    Walk = 1,  // walking pace, rig state Walk
    Run = 2,   // running pace, rig state Run
};

constexpr auto EnumNamesOf(MoveType) {
    using enum MoveType;
    return engine::EnumNames<MoveType>("MoveType", {{None, "None"}, {Walk, "Walk"}, {Run, "Run"}});
}
using engine::ToString;

}  // namespace game
