#include "game/camera/smooth_damp.h"

#include <algorithm>

namespace game {

using engine::Vec3;

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime,
                float maxSpeed, float deltaTime) {
    if (deltaTime <= 0) return current;
    smoothTime = std::max(1e-4f, smoothTime);
    // A critically damped spring with angular frequency 2 / smoothTime; the
    // exponential decay is its cubic Taylor approximation, accurate well past
    // the frame times a game sees.
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    // Capping the gap caps the speed the spring can reach.
    Vec3 change = current - target;
    const float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
    const float len = glm::length(change);
    if (len > maxChange && len > 0) change *= maxChange / len;
    const Vec3 goal = current - change;

    const Vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vec3 out = goal + (change + temp) * decay;

    // The approximation may step past the target: stop on it instead.
    if (glm::dot(target - current, out - target) > 0) {
        out = target;
        velocity = (out - target) / deltaTime;
    }
    return out;
}

}  // namespace game
