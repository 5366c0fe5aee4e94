/*
 * Empties a path and measures its corner polyline, which is 0 for fewer than two corners.
 */
#include "engine/nav/nav_mesh_path.h"

namespace engine {

void NavMeshPath::ClearCorners() {
    corners.clear();
    status = NavMeshPathStatus::PathInvalid;
}

float NavMeshPath::Length() const {
    float len = 0;
    for (size_t i = 1; i < corners.size(); ++i) len += glm::distance(corners[i - 1], corners[i]);
    return len;
}

}  // namespace engine
