/*
 * Turns a transform part of the way toward a point, ignoring the height difference.
 */
#include "game/characters/rotate_to.h"

#include <algorithm>

#include "engine/core/time.h"

namespace game {

void RotateTo(engine::Transform& self, const engine::Vec3& target) {
    const engine::Vec3 own = self.position();
    engine::Vec3 dir(target.x - own.x, 0, target.z - own.z);
    const float len = glm::length(dir);
    // Too short to normalise: no direction to face.
    if (len < 1e-5f) return;
    dir /= len;
    // At 0.02 s a frame this is a fifth of the remaining turn; from 0.1 s up it is all of it.
    const float t = std::min(1.0f, 10.0f * engine::Time::deltaTime());
    self.SetRotation(engine::math::Slerp(self.rotation(), engine::math::LookRotation(dir), t));
}

}  // namespace game
