#pragma once
// The compute blur: smooths a texture in place with the kernel "CSBlur", one
// group per texel, `m_Iterations` dispatches per run (each smooths half the
// texels, in a checkerboard; see content/shaders/fog/FogBlur.compute.glsl).
// The fog manager does not use it: it blurs through the "Blur" material.

#include <memory>

#include "game/fog/compute_shader_handler.h"

namespace game {

class BlurComputeHandler : public ComputeShaderHandler {
  public:
    BlurComputeHandler(std::shared_ptr<engine::compute::Program> program, int iterations);

    // The texture to blur from now on (not owned; RGBA16F with random write,
    // alpha the same everywhere), bound as "Result".
    void SetBlurInput(std::shared_ptr<engine::compute::Texture> blurinputtexture);

    std::shared_ptr<engine::compute::Texture> Run() override;
    void Initialize() override;
    void Dispose() override;

    std::shared_ptr<engine::compute::Texture> m_BlurTexture;  // not owned
    int m_Iterations = 0;
    int m_KernelHandle = -1;
};

}  // namespace game
