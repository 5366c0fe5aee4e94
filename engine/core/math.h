#pragma once
// Math types and the world-space convention: left-handed, +X right, +Y up,
// +Z forward. Euler angles are degrees, applied Z, then X, then Y.

#define GLM_FORCE_DEPTH_ZERO_TO_ONE_OFF
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Linear RGBA, each channel 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color Lerp(const Color& x, const Color& y, float t);
    Vec4 ToVec4() const { return {r, g, b, a}; }
};

namespace math {
inline constexpr Vec3 Up{0, 1, 0};
inline constexpr Vec3 Forward{0, 0, 1};
inline constexpr Vec3 Right{1, 0, 0};

// Rotation from Euler angles in degrees (Z first, then X, then Y).
Quat Euler(const Vec3& degrees);
// Euler angles in degrees of `q`, each in [0, 360).
Vec3 ToEuler(const Quat& q);
// Rotation that turns +Z to `forward` with +Y as close to `up` as it can be.
// A zero `forward` gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up);
// Rotates `from` toward `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Angle in degrees between two rotations, 0..180.
float Angle(const Quat& a, const Quat& b);
// Shortest signed difference `to - from` in degrees, -180..180.
float DeltaAngle(float from, float to);
// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);
float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);
// Spherical interpolation, t clamped to 0..1.
Quat Slerp(const Quat& a, const Quat& b, float t);
float Clamp01(float v);
// Whether the segment a..b passes through the axis-aligned box lo..hi.
bool SegmentHitsBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi);
}  // namespace math

}  // namespace engine
