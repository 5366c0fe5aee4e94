/*
 * Holds the one static reference through which the world finds the player.
 */
#include "game/world/figure_roles.h"

namespace game {

engine::Ref<PlayerRole> PlayerRole::Current;

}  // namespace game
