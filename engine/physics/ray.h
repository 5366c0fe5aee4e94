#pragma once
// A ray and what a ray cast reports.

#include "engine/core/math.h"
#include "engine/core/ray.h"

namespace engine {

class Collider;
class RigidBody;

// One hit of a ray cast. `collider` is the live collider that was hit; hold a
// Ref<Collider> to keep it past the current frame.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0, 0, 0};   // [Units: m] world point of the hit
    Vec3 normal{0, 1, 0};  // unit surface normal at the hit, in world space
    float distance = 0;    // [Units: m] from the ray's origin along its direction

    RigidBody* rigidbody() const;  // the body the collider belongs to, or nullptr
};

}  // namespace engine
