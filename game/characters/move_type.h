#pragma once
// The pace of a navigation mover (Agent).

#include <cstdint>

#include <nlohmann/json.hpp>

namespace game {

enum class MoveType : int32_t {
    None = 0,  // not moving; the rig shows Idle
    Walk = 1,  // walking pace, rig state Walk
    Run = 2,   // running pace, rig state Run
};

const char* ToString(MoveType t);

// Content form: the enumerator's name, or its integer value.
void to_json(nlohmann::json& j, const MoveType& t);
void from_json(const nlohmann::json& j, MoveType& t);

}  // namespace game
