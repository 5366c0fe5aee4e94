#pragma once
// Private to engine/render: the view volume of a projection, for culling.

#include <array>

#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine::render {

// The six planes of a clip-space frustum (OpenGL, z in -w..w), each as
// (normal, distance) with the inside positive.
using Planes = std::array<Vec4, 6>;
Planes FrustumPlanes(const Mat4& viewProj);
// False only when the box lies wholly outside one plane.
bool Inside(const Planes& planes, const Bounds& box);

}  // namespace engine::render
