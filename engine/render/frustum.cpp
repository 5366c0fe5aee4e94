/*
 * Culls boxes against the view volume whose planes are sums and differences of the matrix rows.
 */
#include "engine/render/internal/frustum.h"

namespace engine::render {

Planes FrustumPlanes(const Mat4& m) {
    const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    Planes p{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& q : p) q /= glm::length(Vec3(q));
    return p;
}

bool Inside(const Planes& planes, const Bounds& b) {
    for (const auto& p : planes) {
        const Vec3 n(p);
        // Half-size of the box along the normal: extents (1, 2, 3) and normal (0, -1, 0) give 2.
        const float r = glm::dot(b.extents, glm::abs(n));
        if (glm::dot(n, b.center) + p.w < -r) return false;
    }
    return true;
}

}  // namespace engine::render
