#pragma once
// Private to engine/render: the per-instance data every mesh draw reads, and
// the vertex attribute locations the engine's shaders declare.
//
//   location 0 position, 1 normal, 2 uv, 3 colour (per vertex, binding 0)
//   location 4..7 model matrix columns, 8 colour (per instance, binding 1)

#include "engine/core/math.h"

namespace engine::render {

struct InstanceData {
    Vec4 model[4];
    Vec4 color;
};
static_assert(sizeof(InstanceData) == 80);

inline constexpr int kVertexBinding = 0;
inline constexpr int kInstanceBinding = 1;

}  // namespace engine::render
