/*
 * Converts stickman states to and from text and JSON through one name table, indexed by the
 * state's numeric value.
 */
#include "game/characters/stickman_state.h"

#include <array>
#include <stdexcept>
#include <string>

namespace game {

namespace {
// The order must follow the enum's values, since position is the only link: "Scream" at index 12
// is read as value 12. The array size also sets the range that from_json accepts.
constexpr std::array<const char*, 15> kNames = {"Idle",     "Walk", "Run",    "Punch",  "HandTake",
                                                "HandGrab", "Win",  "Dead",   "Attack", "StandUp",
                                                "Dance",    "Play", "Scream", "Leg",    "Hit_Door"};
}  // namespace

const char* ToString(StickmanState s) {
    const auto i = static_cast<int32_t>(s);
    // Guards the table against a value cast from outside the range, such as 15.
    if (i < 0 || i >= static_cast<int32_t>(kNames.size())) return "?";
    return kNames[static_cast<size_t>(i)];
}

// Writes out only on a match, so from_json can pass its target straight in.
bool StickmanStateFromName(std::string_view name, StickmanState& out) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == kNames[i]) {
            out = static_cast<StickmanState>(i);
            return true;
        }
    return false;
}

void to_json(nlohmann::json& j, const StickmanState& s) {
    j = ToString(s);
}

void from_json(const nlohmann::json& j, StickmanState& s) {
    if (j.is_number_integer()) {
        const auto v = j.get<int64_t>();
        if (v < 0 || v >= static_cast<int64_t>(kNames.size()))
            throw std::runtime_error("no StickmanState has the value " + std::to_string(v));
        s = static_cast<StickmanState>(v);
        return;
    }
    // The type test comes first, so get is called only on a string.
    if (!j.is_string() || !StickmanStateFromName(j.get<std::string>(), s))
        throw std::runtime_error("not a StickmanState: " + j.dump());
}

}  // namespace game
