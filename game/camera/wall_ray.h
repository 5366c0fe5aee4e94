#pragma once
// Whether a wall stands between two points: a ray against the colliders on
// the "Block" layer (walls, doors and whatever else blocks sight). Kept apart
// from the renderers' headers, whose box type shares the physics box's name.

#include "engine/core/math.h"

namespace game {

bool WallBetween(const engine::Vec3& from, const engine::Vec3& to);

}  // namespace game
