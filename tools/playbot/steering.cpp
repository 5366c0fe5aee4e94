#include "tools/playbot/steering.h"

#include <algorithm>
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
    const Vec2 dir = Unit(target - Flat(position));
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

}  // namespace playbot
