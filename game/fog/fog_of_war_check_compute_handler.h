#pragma once
// The fog query pass: reads one texel of the final mask back to the CPU with
// the kernel "CSFogCheck" (one group), through a one-element buffer of a
// blittableboolean (game/fog/vision_point.h). IsInFog waits for the GPU.

#include <memory>

#include "engine/compute/compute.h"
#include "engine/core/math.h"
#include "game/fog/compute_shader_handler.h"

namespace game {

class FogOfWarCheckComputeHandler : public ComputeShaderHandler {
  public:
    explicit FogOfWarCheckComputeHandler(std::shared_ptr<engine::compute::Program> program);

    // The final mask to query from now on (not owned), bound as "Input".
    void SetFogOfWarFinalTexture(std::shared_ptr<engine::compute::Texture> fogofwarfinaltexture);
    // Whether texel `TexturePosition` of the final mask is fog. Before a mask
    // is set, or when the query cannot run, the answer is fog.
    bool IsInFog(const engine::Vec2& TexturePosition);

    // Does nothing; returns no texture.
    std::shared_ptr<engine::compute::Texture> Run() override;
    void Initialize() override;
    void Dispose() override;

    int m_KernelHandle = -1;
    std::shared_ptr<engine::compute::Buffer> m_ComputeBuffer;  // 1 x 4 bytes
    std::shared_ptr<engine::compute::Texture> m_StartTexture;  // the final mask, not owned
};

}  // namespace game
