#pragma once
// One partial turn on the ground plane toward a point: the step the companion,
// the follower and the monsters take each time they face something.

#include "engine/core/math.h"
#include "engine/core/transform.h"

namespace game {

// Turns `self` toward the look along (target - self) flattened onto the ground
// plane, by the fraction 10 x the frame's game duration (at most all the way).
// A target straight above or below (no ground-plane offset) changes nothing.
void RotateTo(engine::Transform& self, const engine::Vec3& target);

}  // namespace game
