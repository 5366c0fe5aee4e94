/*
 * Casts one ray no longer than the gap, so colliders beyond `to` never count.
 */
#include "game/camera/wall_ray.h"

#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace game {

bool WallBetween(const engine::Vec3& from, const engine::Vec3& to) {
    const engine::Vec3 d = to - from;
    const float length = glm::length(d);
    // Near-equal points give no direction to divide out.
    if (length < 1e-4f) return false;
    static const uint32_t walls = engine::Layers::GetMask({"Block"});
    return engine::Physics::Raycast(from, d / length, length, walls).has_value();
}

}  // namespace game
