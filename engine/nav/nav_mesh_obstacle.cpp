/*
 * Describes a box in the object's local space and tells the nav service when it changes; the
 * service does the cutting. Registration follows enabling and disabling. Setters go through Find,
 * so they work without a service and merely store the value.
 */
#include "engine/nav/nav_mesh_obstacle.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_service.h"
#include "engine/nav/nav_types.h"

namespace engine {

NavMeshObstacle::NavMeshObstacle() {
    RegisterNavTypes();
}

void NavMeshObstacle::SetCenter(const Vec3& c) {
    center_ = c;
    if (auto* svc = NavService::Find()) svc->ObstacleChanged(this);
}

void NavMeshObstacle::SetSize(const Vec3& s) {
    size_ = glm::max(s, Vec3(0));
    if (auto* svc = NavService::Find()) svc->ObstacleChanged(this);
}

void NavMeshObstacle::SetCarving(bool on) {
    if (carving_ == on) return;
    carving_ = on;
    if (auto* svc = NavService::Find()) svc->ObstacleChanged(this);
}

NavObstacleBox NavMeshObstacle::WorldBox() const {
    const Mat4& m = transform().localToWorldMatrix();
    const Vec3 c = Vec3(m * Vec4(center_, 1));
    Vec3 axis[3];
    for (int i = 0; i < 3; ++i) {
        Vec3 e(0);
        e[i] = 0.5f * size_[i];
        axis[i] = Vec3(m * Vec4(e, 0));
    }
    // Turn the upright box with the box axis that lies flattest, then make it
    // wide enough to hold all three.
    int flat = 0;
    // Holds the squared horizontal length, so the longer of two level sides wins. The margin in
    // the test keeps rounding from flipping the choice between equal ones.
    float best = -1;
    for (int i = 0; i < 3; ++i) {
        const float h = axis[i].x * axis[i].x + axis[i].z * axis[i].z;
        if (h > best + 1e-6f) best = h, flat = i;
    }
    const float yaw = best > 1e-12f ? std::atan2(axis[flat].x, axis[flat].z) : 0.0f;
    const Vec3 fwd{std::sin(yaw), 0, std::cos(yaw)}, right{std::cos(yaw), 0, -std::sin(yaw)};
    Vec3 half(0);
    // Adds up how far each half side reaches along the new axes. An unturned box of size (2, 1, 4)
    // takes its z side, has yaw 0 and gives half extents (1, 0.5, 2).
    for (const Vec3& a : axis) {
        half.x += std::abs(glm::dot(a, right));
        half.y += std::abs(a.y);
        half.z += std::abs(glm::dot(a, fwd));
    }
    return {c, half, math::Repeat360(glm::degrees(yaw))};
}

void NavMeshObstacle::Reflect(Reflector& r) {
    r.Field("center", center_);
    r.Field("size", size_);
    r.Field("carving", carving_);
    r.Field("moveThreshold", moveThreshold_);
}

void NavMeshObstacle::OnEnable() {
    NavService::Get().AddObstacle(this);
}

void NavMeshObstacle::OnDisable() {
    if (auto* svc = NavService::Find()) svc->RemoveObstacle(this);
}

}  // namespace engine
