#pragma once
// Outcomes of a level, and the scenes that are not numbered levels.

#include "engine/core/enum_names.h"

namespace game {

enum class LevelResult { None = 0, Win = 1, Lose = 2 };
constexpr auto EnumNamesOf(LevelResult) {
    using enum LevelResult;
    return engine::EnumNames<LevelResult>("LevelResult",
                                          {{None, "None"}, {Win, "Win"}, {Lose, "Lose"}});
}
using engine::ToString;

// The scene of a value is loaded by the value's own name.
enum class ExtraLevel { Hub = 0 };
constexpr auto EnumNamesOf(ExtraLevel) {
    using enum ExtraLevel;
    return engine::EnumNames<ExtraLevel>("ExtraLevel", {{Hub, "Hub"}});
}

}  // namespace game
