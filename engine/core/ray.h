#pragma once
// A ray in world space, shared by the ray casts of physics and the camera's
// screen-to-world conversions.

#include "engine/core/math.h"

namespace engine {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // casts normalise it; a camera's rays have unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
