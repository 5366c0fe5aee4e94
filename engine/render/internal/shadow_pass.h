#pragma once
// Private to engine/render: the shadow map of the main directional light,
// fitted to what a camera sees, and the pass drawing the casters into it.

#include <memory>
#include <vector>

#include "engine/gpu/buffer.h"
#include "engine/gpu/depth_texture.h"
#include "engine/gpu/material.h"
#include "engine/render/internal/draw_item.h"

namespace engine {
class Camera;
class Light;
struct RenderStats;
}  // namespace engine

namespace engine::render {

// Where the shadow map lies: a light-space box around the camera's view up to
// the shadow distance.
struct ShadowFit {
    Mat4 lightViewProj{1.0f};
    float texel = 0;  // world size of one shadow-map texel
    int size = 0;     // [Units: px] the map's width and height
};

// A bounding sphere of the camera's view up to `shadowDistance`, in a light
// space snapped to whole texels so shadow edges keep still as the camera moves
// and turns.
ShadowFit FitShadow(const Camera& camera, const Light& light, float shadowDistance, int mapSize);

class ShadowPass {
  public:
    ShadowPass();
    // False without the caster shader: no shadows then.
    bool available() const { return material_ != nullptr; }

    // Draws the casters inside the fitted box (reordering `casters`) into the
    // map and fills the shadow part of `frame`. False when the map cannot be
    // made: `frame` keeps no shadow then.
    bool Draw(const ShadowFit& fit, const Light& light, std::vector<DrawItem>& casters,
              FrameBlock& frame, RenderStats& stats);
    const DepthTexture* map() const { return map_.get(); }

  private:
    std::unique_ptr<DepthTexture> map_;
    std::shared_ptr<GpuBuffer> frame_, instances_;
    std::shared_ptr<Material> material_;
    std::vector<InstanceData> scratch_;
};

}  // namespace engine::render
