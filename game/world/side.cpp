/*
 * Names a side by a switch; a value outside the four, such as a cast 7, gives "?".
 */
#include "game/world/side.h"

namespace game {

const char* ToString(Side side) {
    switch (side) {
        case Side::Left:
            return "Left";
        case Side::Right:
            return "Right";
        case Side::Up:
            return "Up";
        case Side::Down:
            return "Down";
    }
    return "?";
}

}  // namespace game
