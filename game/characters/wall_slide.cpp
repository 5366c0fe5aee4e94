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

enum class Ahead { Open, Wall, Body };

// What the ray meets first: nothing, a static wall (its horizontal normal in
// `normal`), or a body (a crate, a door leaf, a character) that the push moves.
Ahead Look(const Vec3& from, const Vec3& along, float reach, Vec3& normal) {
    const engine::Ray ray{from, along};
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray, reach)) {
        if (!hit.collider) continue;
        if (!hit.collider->isStatic()) return Ahead::Body;
        const Vec3 n(hit.normal.x, 0, hit.normal.z);
        if (glm::dot(n, n) < kNoPush) continue;  // a floor or a ceiling
        normal = glm::normalize(n);
        return Ahead::Wall;
    }
    return Ahead::Open;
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
    // Something the push moves (a crate into a doorway, a door leaf) is pushed
    // straight, as the player aims.
    std::optional<Vec3> wall;
    for (float offset : {0.0f, -0.8f * s.radius, 0.8f * s.radius}) {
        Vec3 normal;
        const Ahead what = Look(eye + side * offset, ahead, reach, normal);
        if (what == Ahead::Body) return dir;
        if (what == Ahead::Wall && !wall) wall = normal;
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
            Vec3 ignored;
            if (Look(probe, -n, reach + 0.1f, ignored) == Ahead::Open)
                return tangent * (sign * push);
        }
    return along * push;
}

}  // namespace game
