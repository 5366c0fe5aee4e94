#include "tools/playbot/steering.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace playbot {

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kNever = -1e9f;

Vec2 Flat(const Vec3& v) {
    return {v.x, v.z};
}
Vec2 Unit(Vec2 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec2(0, 0);
}
}  // namespace

Steering::Steering(SteeringSettings settings) : s_(settings) {}

void Steering::SetGoal(const Vec3& goal, float arriveRadius) {
    arriveRadius_ = arriveRadius;
    if (goal_ && glm::distance(*goal_, goal) <= 0.05f) return;
    goal_ = goal;
    route_.reset();
    routeTime_ = kNever;
    arrived_ = false;
    sidesteps_ = 0;
    watchTime_ = kNever;
    sidestepUntil_ = kNever;
}

void Steering::ClearGoal() {
    goal_.reset();
    route_.reset();
    arrived_ = false;
    remaining_ = std::numeric_limits<float>::infinity();
}

void Steering::SetBodies(std::vector<Body> bodies) {
    bodies_ = std::move(bodies);
}

namespace {
// `dir` bent to pass a circle (centre `c`, radius `r`) that lies on the way
// from `p` within `reach` metres; unchanged when the way is clear.
Vec2 PassBody(const Vec2& p, const Vec2& dir, float reach, const Vec2& c, float r) {
    const Vec2 rel = c - p;
    const float dist = glm::length(rel);
    const float along = glm::dot(rel, dir);
    if (along <= 0 || along > reach + r) return dir;
    const Vec2 lateral = rel - dir * along;
    if (glm::length(lateral) >= r) return dir;
    if (dist <= r) return Unit(-rel * 0.5f + dir);  // touching: ease off to the side
    // Along the tangent on the side the way already leans to.
    const float angle = std::asin(std::min(1.0f, r / dist));
    const float side = (rel.x * dir.y - rel.y * dir.x) >= 0 ? 1.0f : -1.0f;
    const Vec2 u = rel / dist;
    const float ca = std::cos(angle), sa = std::sin(angle) * side;
    return Unit(Vec2(u.x * ca - u.y * sa, u.x * sa + u.y * ca));
}
}  // namespace

Vec2 Steering::Steer(const Vec3& position, float now) {
    if (!goal_) return {0, 0};
    const Vec2 toGoal = Flat(*goal_ - position);
    if (glm::length(toGoal) <= arriveRadius_) {
        arrived_ = true;
        remaining_ = glm::length(toGoal);
        watchTime_ = kNever;
        return {0, 0};
    }
    arrived_ = false;
    // A pause (the bot waiting for Zorelle) is not a jam.
    if (now - lastSteer_ > 0.1f) watchTime_ = kNever;
    lastSteer_ = now;
    if (now < sidestepUntil_) return sidestep_;

    if (!route_ || now - routeTime_ >= s_.replanSeconds) {
        route_ = FindRoute(position, *goal_);
        routeTime_ = now;
        next_ = 1;
    }
    Vec2 target = Flat(*goal_);
    if (route_ && route_->corners.size() >= 2) {
        const auto& c = route_->corners;
        // Corners passed or reached are dropped; the last leg heads for the goal
        // itself, which may lie off the mesh's snapped end.
        while (next_ + 1 < c.size()) {
            const Vec2 a = Flat(c[next_ - 1]), b = Flat(c[next_]);
            const Vec2 p = Flat(position);
            if (glm::distance(p, b) < s_.cornerReach || glm::dot(p - b, b - a) > 0)
                ++next_;
            else
                break;
        }
        if (next_ + 1 < c.size()) target = Flat(c[next_]);
        remaining_ = glm::distance(Flat(position), target);
        for (size_t i = next_; i + 1 < c.size(); ++i) remaining_ += glm::distance(c[i], c[i + 1]);
    } else {
        remaining_ = glm::length(toGoal);
    }
    Vec2 dir = Unit(target - Flat(position));
    {
        // The nearest body in the way decides the bend.
        const Vec2 p = Flat(position);
        const float reach = glm::length(target - p);
        const Body* nearest = nullptr;
        for (const Body& b : bodies_) {
            if (PassBody(p, dir, reach, Flat(b.center), b.radius) == dir) continue;
            if (!nearest ||
                glm::distance(p, Flat(b.center)) < glm::distance(p, Flat(nearest->center)))
                nearest = &b;
        }
        if (nearest) dir = PassBody(p, dir, reach, Flat(nearest->center), nearest->radius);
    }
    const float toEnd = glm::length(toGoal);
    const float strength =
        toEnd < s_.slowRadius ? std::max(s_.minStrength, toEnd / s_.slowRadius) : 1.0f;

    // Headway: held stick, little ground covered -> a door leaf, a crate or
    // Zorelle is in the way; step aside, alternating sides, and find the route anew.
    if (watchTime_ == kNever) {
        watchTime_ = now;
        watchFrom_ = position;
    } else if (now - watchTime_ >= s_.stuckSeconds) {
        const bool stuck = glm::length(Flat(position - watchFrom_)) < s_.stuckDistance;
        watchTime_ = now;
        watchFrom_ = position;
        if (stuck) {
            const float side = (sidesteps_ % 2 == 0) ? 1.0f : -1.0f;
            sidestep_ = Unit(Vec2(-dir.y, dir.x) * side - dir * 0.5f);
            sidestepUntil_ = now + s_.sidestepSeconds;
            routeTime_ = kNever;
            ++sidesteps_;
            return sidestep_;
        }
    }
    return dir * strength;
}

std::vector<Vec3> Steering::Ahead(const Vec3& position, float distance) const {
    std::vector<Vec3> out;
    if (!route_ || route_->corners.size() < 2) return out;
    const auto& c = route_->corners;
    Vec3 from = position;
    float left = distance;
    float carry = 1.0f;  // distance to the next sample
    for (size_t i = std::min(next_, c.size() - 1); i < c.size() && left > 0; ++i) {
        const Vec3 to = c[i];
        const float len = glm::distance(from, to);
        float at = carry;
        while (at <= len && left > 0) {
            out.push_back(from + (to - from) * (at / std::max(len, 1e-5f)));
            at += 1.0f;
            left -= 1.0f;
        }
        carry = at - len;
        from = to;
    }
    return out;
}

}  // namespace playbot
