#include "game/fog/compute_shader_handler.h"

namespace game {

ComputeShaderHandler::ComputeShaderHandler(std::shared_ptr<FogProgram> computeShader)
    : m_ComputeShader(std::move(computeShader)) {}

ComputeShaderHandler::~ComputeShaderHandler() = default;

std::shared_ptr<FogTexture> ComputeShaderHandler::CreateRenderTexture(
    int width, int height, bool enablerandomwrite,
    engine::TextureFormat renderTextureFormat) const {
    const FogBackend backend = m_ComputeShader ? m_ComputeShader->backend() : FogBackend::Cpu;
    return FogTexture::Create(backend, {.width = width,
                                        .height = height,
                                        .format = renderTextureFormat,
                                        .enableRandomWrite = enablerandomwrite});
}

}  // namespace game
