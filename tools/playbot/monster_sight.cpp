/*
 * Judges whether a monster would notice a point: flat distance arithmetic first, then one physics
 * ray.
 */
#include "tools/playbot/monster_sight.h"

#include "engine/core/layers.h"
#include "engine/physics/physics.h"

namespace playbot {

using engine::Vec2;
using engine::Vec3;

// Height is ignored throughout. The offset is projected on the box's own axes, so with a half
// width of 4 and a margin of 1, a point 5 m across still counts.
bool InSenseRange(const MonsterView& m, const Vec3& point, float margin, const SightSettings& s) {
    const Vec2 d(point.x - m.position.x, point.z - m.position.z);
    if (glm::length(d) < s.closeRadius + margin) return true;
    const Vec2 toPoint(point.x - m.senseCenter.x, point.z - m.senseCenter.z);
    const float across = glm::dot(toPoint, Vec2(m.senseRight.x, m.senseRight.z));
    const float ahead = glm::dot(toPoint, Vec2(m.senseForward.x, m.senseForward.z));
    return std::abs(across) <= m.senseHalf.x + margin && std::abs(ahead) <= m.senseHalf.y + margin;
}

// The ray ends at the target, so a block behind it hides nothing; the early return avoids dividing
// by a zero length.
bool LineOfSight(const MonsterView& m, const Vec3& point, const SightSettings& s) {
    const Vec3 eye = m.position + Vec3(0, s.eyeHeight, 0);
    const Vec3 target = Vec3(point.x, point.y + s.targetHeight, point.z);
    const Vec3 d = target - eye;
    const float len = glm::length(d);
    if (len < 1e-3f) return true;
    return !engine::Physics::Raycast(eye, d / len, len, engine::Layers::GetMask({"Block"}));
}

bool MightNotice(const MonsterView& m, const Vec3& point, float margin, const SightSettings& s) {
    return InSenseRange(m, point, margin, s) && LineOfSight(m, point, s);
}

}  // namespace playbot
