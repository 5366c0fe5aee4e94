/*
 * Answers a yes or no question about one texel by running a single compute group and reading its
 * result back. Initialize has to come first, since it finds the kernel and makes the result
 * buffer; a mask is then handed over, and IsInFog can be asked repeatedly with the same buffer.
 */
#include "game/fog/fog_of_war_check_compute_handler.h"

#include "engine/gpu/graphics_device.h"
#include "game/fog/vision_point.h"

namespace game {

FogOfWarCheckComputeHandler::FogOfWarCheckComputeHandler(
    std::shared_ptr<engine::compute::Program> program)
    : ComputeShaderHandler(std::move(program)) {}

void FogOfWarCheckComputeHandler::Initialize() {
    if (!m_ComputeShader) return;
    m_KernelHandle = m_ComputeShader->FindKernel("CSFogCheck");
    m_ComputeBuffer = engine::compute::Buffer::Create(m_ComputeShader->backend(), 1,
                                                      static_cast<int>(sizeof(blittableboolean)));
    if (m_ComputeBuffer) {
        const blittableboolean initial = blittableboolean::FromBool(false);
        m_ComputeBuffer->SetData(&initial, sizeof(initial));
    }
}

void FogOfWarCheckComputeHandler::SetFogOfWarFinalTexture(
    std::shared_ptr<engine::compute::Texture> fogofwarfinaltexture) {
    // Kept even when there is no kernel. The mask is bound here and not per query, so assigning
    // m_StartTexture directly would leave the kernel reading the old one.
    m_StartTexture = std::move(fogofwarfinaltexture);
    if (m_ComputeShader && m_KernelHandle >= 0)
        m_ComputeShader->SetTexture(m_KernelHandle, "Input", m_StartTexture);
}

bool FogOfWarCheckComputeHandler::IsInFog(const engine::Vec2& TexturePosition) {
    if (!m_ComputeShader || m_KernelHandle < 0 || !m_ComputeBuffer || !m_StartTexture) return true;
    m_ComputeShader->SetVector("TexPosition", {TexturePosition.x, TexturePosition.y, 0.0f, 0.0f});
    m_ComputeShader->SetBuffer(m_KernelHandle, "Result", m_ComputeBuffer);
    // The mask was last written by full-screen draws (the blur). Some drivers
    // (Mesa's llvmpipe) do not finish pending draws before a dispatch that
    // samples their target; the query waits for the GPU anyway.
    if (m_ComputeShader->backend() == engine::compute::Backend::Gpu)
        engine::GraphicsDevice::Finish();
    // The buffer still holds an earlier answer if the dispatch fails, so it must not be read then.
    if (!m_ComputeShader->Dispatch(m_KernelHandle, 1, 1, 1)) return true;
    blittableboolean answer;
    if (!m_ComputeBuffer->GetData(&answer, sizeof(answer))) return true;
    return answer.AsBool();
}

std::shared_ptr<engine::compute::Texture> FogOfWarCheckComputeHandler::Run() {
    return nullptr;
}

// The mask is left alone because its owner releases it. Later queries find no buffer and answer
// fog.
void FogOfWarCheckComputeHandler::Dispose() {
    if (m_ComputeBuffer) m_ComputeBuffer->Release();
    m_ComputeBuffer.reset();
}

}  // namespace game
