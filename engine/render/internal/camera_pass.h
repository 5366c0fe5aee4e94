#pragma once
// Private to engine/render: a camera's main pass, drawing what it sees into
// its target (a render texture or the screen).

#include <memory>
#include <vector>

#include "engine/gpu/buffer.h"
#include "engine/gpu/depth_texture.h"
#include "engine/render/internal/draw_item.h"

namespace engine {
class Camera;
struct RenderStats;
}  // namespace engine

namespace engine::render {

class CameraPass {
  public:
    CameraPass();
    // False when the GPU buffers could not be made: nothing draws then.
    bool available() const { return frame_ && instances_; }

    // Selects the camera's target and its part of it, clears it as the camera
    // asks and draws `items` (reordered: opaque queues grouped into batches,
    // transparent ones back to front) with `frame` as the frame block.
    // `shadowMap` (may be null) is bound wherever a shader samples zr_ShadowMap.
    void Draw(const Camera& camera, std::vector<DrawItem>& items, const FrameBlock& frame,
              const DepthTexture* shadowMap, RenderStats& stats);

  private:
    std::shared_ptr<GpuBuffer> frame_, instances_;
    std::vector<InstanceData> scratch_;
    bool warnedNoDepth_ = false;
};

}  // namespace engine::render
