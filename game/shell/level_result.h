#pragma once
// Outcomes of a level, and the scenes that are not numbered levels.

namespace game {

enum class LevelResult { None = 0, Win = 1, Lose = 2 };
const char* ToString(LevelResult r);

// The scene of a value is loaded by the value's own name.
enum class ExtraLevel { Hub = 0 };
const char* ToString(ExtraLevel e);

}  // namespace game
