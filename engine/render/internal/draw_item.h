#pragma once
// Private to engine/render: what the passes of one camera draw, and the
// per-frame uniform block every engine shader reads.

#include <vector>

#include "engine/core/math.h"
#include "engine/gpu/material.h"
#include "engine/render/internal/render_internal.h"
#include "engine/render/mesh.h"

namespace engine::render {

// std140 mirror of the shaders' zr_Frame block (engine/frame.glsl), bound at 0.
struct FrameBlock {
    Mat4 viewProj;
    Mat4 shadowMatrix;
    Vec4 cameraPos;
    Vec4 lightDir;
    Vec4 lightColor;
    Vec4 ambientSky;
    Vec4 ambientGround;
    Vec4 shadowParams;
    Vec4 shadowBias;
};
inline constexpr int kFrameBlockBinding = 0;

// One mesh renderer as a pass sees it.
struct DrawItem {
    Material* material;
    Mesh* mesh;
    const Mat4* model;
    Color color;
    int queue;
    float distance;  // along the camera's view direction
    bool receive;    // receives shadows
};

// The per-instance data of `items`, in their order.
inline void PackInstances(const std::vector<DrawItem>& items, std::vector<InstanceData>& out) {
    out.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const Mat4& m = *items[i].model;
        InstanceData& d = out[i];
        for (int c = 0; c < 4; ++c) d.model[c] = m[c];
        d.model[0].w = items[i].receive ? 1.0f : 0.0f;
        d.color = items[i].color.ToVec4();
    }
}

}  // namespace engine::render
