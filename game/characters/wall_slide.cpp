#include "game/characters/wall_slide.h"

#include <optional>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace game {

namespace {

using engine::Vec3;

constexpr float kNoPush = 1e-6f;
// Below this share of the push left along the wall, the push is head-on: look
// for a gap instead of creeping along.
constexpr float kHeadOn = 0.35f;

// The nearest static, solid collider along the ray, with its horizontal normal.
std::optional<Vec3> WallNormal(const Vec3& from, const Vec3& along, float reach) {
    const engine::Ray ray{from, along};
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, reach)) {
        if (!hit.collider || !hit.collider->isStatic()) continue;
        Vec3 n(hit.normal.x, 0, hit.normal.z);
        if (glm::dot(n, n) < kNoPush) continue;  // a floor or a ceiling
        return glm::normalize(n);
    }
    return std::nullopt;
}

}  // namespace

Vec3 SlideAlongWalls(const Vec3& feet, const Vec3& dir, const WallSlideSettings& s) {
    const Vec3 flat(dir.x, 0, dir.z);
    const float push = glm::length(flat);
    if (push < kNoPush) return dir;
    const Vec3 ahead = flat / push;
    const Vec3 side = glm::normalize(glm::cross(engine::math::Up, ahead));
    const Vec3 eye = feet + Vec3(0, s.probeHeight, 0);
    const float reach = s.radius + s.lookAhead;

    // The body's middle and both flanks: a corner caught by one flank steers too.
    std::optional<Vec3> wall;
    for (float offset : {0.0f, -0.8f * s.radius, 0.8f * s.radius}) {
        wall = WallNormal(eye + side * offset, ahead, reach);
        if (wall) break;
    }
    if (!wall || glm::dot(ahead, *wall) >= 0) return dir;
    const Vec3 n = *wall;
    const Vec3 along = ahead - n * glm::dot(ahead, n);
    const float alongShare = glm::length(along);
    if (alongShare >= kHeadOn) return along / alongShare * push;

    // Head-on: the nearer side where the wall ends within reach.
    const Vec3 tangent = glm::normalize(glm::cross(engine::math::Up, n));
    for (float step = 0.4f; step <= s.gapSearch + 1e-4f; step += 0.4f)
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 probe = eye + tangent * (sign * step);
            if (!WallNormal(probe, -n, reach + 0.1f)) return tangent * (sign * push);
        }
    return along * push;
}

}  // namespace game
