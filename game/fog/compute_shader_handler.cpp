/*
 * Holds the compute program the fog passes share through their base class, and makes render
 * textures on whichever back end that program runs on.
 */
#include "game/fog/compute_shader_handler.h"

namespace game {

ComputeShaderHandler::ComputeShaderHandler(std::shared_ptr<engine::compute::Program> computeShader)
    : m_ComputeShader(std::move(computeShader)) {}

ComputeShaderHandler::~ComputeShaderHandler() = default;

std::shared_ptr<engine::compute::Texture> ComputeShaderHandler::CreateRenderTexture(
    int width, int height, bool enablerandomwrite,
    engine::TextureFormat renderTextureFormat) const {
    // A null program has no back end to ask, so the CPU stands in.
    const engine::compute::Backend backend =
        m_ComputeShader ? m_ComputeShader->backend() : engine::compute::Backend::Cpu;
    return engine::compute::Texture::Create(backend, {.width = width,
                                                      .height = height,
                                                      .format = renderTextureFormat,
                                                      .enableRandomWrite = enablerandomwrite});
}

}  // namespace game
