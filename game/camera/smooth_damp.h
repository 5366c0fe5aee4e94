#pragma once
// Critically damped smoothing of a point towards a goal: a spring-damper that
// closes most of the gap in `smoothTime` seconds without overshooting, its
// speed capped at `maxSpeed`. `velocity` is the caller's state, carried from
// step to step.

#include "engine/core/math.h"

namespace game {

// One step of `deltaTime` seconds. [Units: s] smoothTime is raised to 1e-4;
// a deltaTime of 0 returns `current` and leaves `velocity` as it is.
engine::Vec3 SmoothDamp(const engine::Vec3& current, const engine::Vec3& target,
                        engine::Vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);

}  // namespace game
