/*
 * Stateless helpers for rotations, angles, stepping and a segment-box test, taking and returning
 * degrees while working in radians inside. ToEuler undoes Euler up to an equal rotation, and
 * RotateTowards combines Angle with Slerp.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

// t is not clamped here, unlike in Slerp, so values outside 0..1 extrapolate.
Color Color::Lerp(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

namespace math {

Quat Euler(const Vec3& d) {
    const Vec3 r = glm::radians(d);
    const Quat qx = glm::angleAxis(r.x, Right);
    const Quat qy = glm::angleAxis(r.y, Up);
    const Quat qz = glm::angleAxis(r.z, Forward);
    // The rightmost factor acts first: Z, then X, then Y. ToEuler relies on this order.
    return glm::normalize(qy * qx * qz);
}

float Repeat360(float degrees) {
    // fmod keeps the sign: -90 stays -90 and becomes 270 below.
    float v = std::fmod(degrees, 360.0f);
    if (v < 0) v += 360.0f;
    // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added; this brings it to 0.
    if (v >= 360.0f) v -= 360.0f;
    return v;
}

Vec3 ToEuler(const Quat& qIn) {
    // R = Ry * Rx * Rz; the matrix element m[2][1] (row 1, column 2) is -sin(x).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // Rounding can push the sine just past 1, where asin would return NaN.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // The arguments of both atan2 calls carry a factor cos(x), which nearly vanishes from about
    // 89.2 degrees of pitch on.
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the whole yaw into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Repeat360(glm::degrees(x)), Repeat360(glm::degrees(y)), Repeat360(glm::degrees(z))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    if (glm::dot(forward, forward) < 1e-12f) return Quat(1, 0, 0, 0);
    const Vec3 f = glm::normalize(forward);
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Looking straight along `up`: pick any right vector.
        r = glm::cross(std::abs(f.x) < 0.9f ? Right : Forward, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    // The columns are where +X, +Y and +Z end up.
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, hence the abs; the min keeps acos in its domain. A dot of
    // 0.7071 gives 90 degrees.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = Angle(from, to);
    // Also avoids dividing by zero. With 90 degrees to go and a limit of 30, t is 1/3.
    if (angle <= 1e-4f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    t = Clamp01(t);
    Quat bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

float DeltaAngle(float from, float to) {
    float d = Repeat360(to - from);
    // From 350 to 10, -340 wraps to 20; from 10 to 350, 340 becomes -20. Exact opposites give
    // +180.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

bool SegmentHitsBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
    // Slab test: the part of the segment inside each pair of planes, narrowed axis by axis.
    const Vec3 d = b - a;
    // Fractions of the way from a to b. A segment starting inside the box keeps enter at 0 and
    // hits; touching a face counts too.
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        // Nearly parallel to these planes, so dividing would blow up; the start point alone
        // decides.
        if (std::abs(d[i]) < 1e-8f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        // From x = 0 to 10 with a box of 2..4, the x slab covers 0.2 to 0.4.
        float t0 = (lo[i] - a[i]) / d[i], t1 = (hi[i] - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace math
}  // namespace engine
