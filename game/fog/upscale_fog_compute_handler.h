#pragma once
// The upscale pass: enlarges the W x H fog texture four times in each
// direction into a 4W x 4H texture (RGBA8) with the kernel "CSUpscale", in
// (4W / 8, 4H / 8, 1) groups of 8 x 8 texels.

#include <memory>

#include "game/fog/compute_shader_handler.h"

namespace game {

class UpscaleFogComputeHandler : public ComputeShaderHandler {
  public:
    // `width` x `height`: the input size. [Units: texels]
    UpscaleFogComputeHandler(std::shared_ptr<engine::compute::Program> program, int width,
                             int height);

    // Stores the input (not owned) and binds it as "Input".
    void SetFogOfWarInput(std::shared_ptr<engine::compute::Texture> FogofwarInputTexture);

    std::shared_ptr<engine::compute::Texture> Run() override;
    void Initialize() override;
    void Dispose() override;

    int m_KernelHandle = -1;
    int m_Width = 0, m_Height = 0;  // input size
    std::shared_ptr<engine::compute::Texture>
        m_FogOfWarUpscaledTexture;                                     // 4W x 4H, RGBA8, the output
    std::shared_ptr<engine::compute::Texture> m_FogOfWarInputTexture;  // not owned
};

}  // namespace game
