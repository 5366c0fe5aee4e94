#pragma once
// An axis-aligned box in world space, as colliders report their extent.

#include <algorithm>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
    Vec3 min{0, 0, 0};  // [Units: m] lower corner
    Vec3 max{0, 0, 0};  // [Units: m] upper corner; max >= min on every axis

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    Vec3 extents() const { return (max - min) * 0.5f; }  // half the size

    bool Contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y &&
               p.z <= max.z;
    }
    // True when the boxes overlap or touch.
    bool Intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
    // Grows the box so it holds `p`.
    void Encapsulate(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    static Bounds FromCenterSize(const Vec3& center, const Vec3& size) {
        return {center - size * 0.5f, center + size * 0.5f};
    }
};

}  // namespace engine
