#pragma once
// The four sides of a room on the level grid, as the authored levels name them.
// Nothing at run time takes a side; the level builder writes it into wall names.

#include "engine/core/enum_names.h"

namespace game {

enum class Side { Left = 0, Right = 1, Up = 2, Down = 3 };
constexpr auto EnumNamesOf(Side) {
    using enum Side;
    return engine::EnumNames<Side>("Side",
                                   {{Left, "Left"}, {Right, "Right"}, {Up, "Up"}, {Down, "Down"}});
}
using engine::ToString;

}  // namespace game
