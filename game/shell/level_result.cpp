/*
 * Turns level outcomes and extra scenes into their display names, falling back to "?" for values
 * outside the listed ones.
 */
#include "game/shell/level_result.h"

namespace game {

const char* ToString(LevelResult r) {
    switch (r) {
        case LevelResult::None:
            return "None";
        case LevelResult::Win:
            return "Win";
        case LevelResult::Lose:
            return "Lose";
    }
    return "?";
}

const char* ToString(ExtraLevel e) {
    return e == ExtraLevel::Hub ? "Hub" : "?";
}

}  // namespace game
