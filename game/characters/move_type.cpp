/*
 * Converts a mover's pace to and from JSON, writing the name and reading a name or a number from 0
 * to 2.
 */
#include "game/characters/move_type.h"

#include <stdexcept>
#include <string>

namespace game {

const char* ToString(MoveType t) {
    switch (t) {
        case MoveType::None:
            return "None";
        case MoveType::Walk:
            return "Walk";
        case MoveType::Run:
            return "Run";
    }
    // Reached only by a value outside the enum; from_json refuses this text.
    return "?";
}

void to_json(nlohmann::json& j, const MoveType& t) {
    j = ToString(t);
}

void from_json(const nlohmann::json& j, MoveType& t) {
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (v < 0 || v > 2)
            throw std::runtime_error("no MoveType has the value " + std::to_string(v));
        t = static_cast<MoveType>(v);
        return;
    }
    if (j.is_string()) {
        const auto s = j.get<std::string>();
        // This list and the bound above must both grow with the enum, or a new pace could not be
        // read back.
        for (MoveType m : {MoveType::None, MoveType::Walk, MoveType::Run})
            if (s == ToString(m)) {
                t = m;
                return;
            }
    }
    throw std::runtime_error("not a MoveType: " + j.dump());
}

}  // namespace game
