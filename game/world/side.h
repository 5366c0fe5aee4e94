#pragma once
// The four sides of a room on the level grid, as the authored levels name them.
// Nothing at run time takes a side; the level builder writes it into wall names.

namespace game {

enum class Side { Left = 0, Right = 1, Up = 2, Down = 3 };
const char* ToString(Side side);

}  // namespace game
