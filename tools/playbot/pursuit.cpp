#include "tools/playbot/pursuit.h"

#include <algorithm>
#include <limits>

#include "tools/playbot/route.h"

namespace playbot {

using engine::Vec3;

namespace {

float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
}

// The point `distance` metres along the polyline (its end beyond it).
Vec3 Along(const std::vector<Vec3>& corners, float distance) {
    for (size_t i = 1; i < corners.size(); ++i) {
        const float len = glm::distance(corners[i - 1], corners[i]);
        if (distance <= len)
            return corners[i - 1] +
                   (corners[i] - corners[i - 1]) * (distance / std::max(len, 1e-5f));
        distance -= len;
    }
    return corners.back();
}

float Length(const std::vector<Vec3>& corners) {
    float len = 0;
    for (size_t i = 1; i < corners.size(); ++i) len += glm::distance(corners[i - 1], corners[i]);
    return len;
}

}  // namespace

float PursuitClearance(const std::vector<Vec3>& corners, const std::vector<Chaser>& chasers,
                       const PursuitSettings& s, float herDelay,
                       const std::function<bool(float)>& enough) {
    float clearance = std::numeric_limits<float>::infinity();
    if (corners.empty() || chasers.empty()) return clearance;
    const float wayTime = herDelay + Length(corners) / s.zorelleSpeed;
    const float until = std::min(wayTime, s.horizon);
    const auto done = [&] { return clearance < 0 || (enough && enough(clearance)); };
    for (const Chaser& c : chasers) {
        if (done()) break;
        Vec3 at = c.position;
        for (float t = 0;; t += s.step) {
            const Vec3 her = Along(corners, s.zorelleSpeed * std::max(0.0f, t - herDelay));
            clearance = std::min(clearance, Flat(at, her) - c.catchDistance);
            // Caught on this way: how much deeper no caller asks.
            if (t >= until || done()) break;
            const float moving = std::min(s.step, std::max(0.0f, t + s.step - c.delay));
            if (moving <= 0) continue;
            // One step of its pursuit: along its way to where she is now.
            const auto way = FindRoute(at, her);
            if (way && way->corners.size() >= 2)
                at = Along(way->corners, c.speed * moving);
            else
                at +=
                    (her - at) * std::min(1.0f, c.speed * moving / std::max(Flat(at, her), 1e-3f));
        }
    }
    return clearance;
}

}  // namespace playbot
