#pragma once
// A path over the nav mesh as its corners, and whether it reaches its target.

#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

enum class NavMeshPathStatus {
    PathComplete,  // the corners lead to the target
    PathPartial,   // the target cannot be reached; the corners lead as close as the mesh allows
    PathInvalid,   // no path: the start or the target is off the mesh, or there is no mesh
};
constexpr auto EnumNamesOf(NavMeshPathStatus) {
    using enum NavMeshPathStatus;
    return EnumNames<NavMeshPathStatus>("NavMeshPathStatus", {{PathComplete, "PathComplete"},
                                                              {PathPartial, "PathPartial"},
                                                              {PathInvalid, "PathInvalid"}});
}

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    // World points from the start to the end of the path, both included (on the
    // mesh, so their heights are the floor's). Empty when the path is invalid.
    std::vector<Vec3> corners;

    // Empties the corners and marks the path invalid.
    void ClearCorners();
    // Length of the corner polyline. [Units: m]
    float Length() const;
};

}  // namespace engine
