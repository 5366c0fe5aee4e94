#pragma once
// the test bench's camera ray, kept apart from physics
// code (the render and physics modules both name a type Ray).

#include "engine/core/math.h"

namespace fog_test {

// The main camera's ray through a screen point; false without a main camera.
bool MainCameraRay(const engine::Vec2& screen, engine::Vec3& origin, engine::Vec3& direction);

}  // namespace fog_test
