/*
 * Blurs one texture in place: Initialize looks up the kernel, SetBlurInput stores and binds the
 * texture, and Run dispatches the kernel over it and returns that same texture. If the program,
 * kernel or texture is missing, Run dispatches nothing.
 */
#include "game/fog/blur_compute_handler.h"

namespace game {

BlurComputeHandler::BlurComputeHandler(std::shared_ptr<engine::compute::Program> program,
                                       int iterations)
    : ComputeShaderHandler(std::move(program)), m_Iterations(iterations) {}

void BlurComputeHandler::Initialize() {
    if (m_ComputeShader) m_KernelHandle = m_ComputeShader->FindKernel("CSBlur");
}

void BlurComputeHandler::SetBlurInput(std::shared_ptr<engine::compute::Texture> blurinputtexture) {
    // Kept even while no kernel is known; Run binds it again, so this may be called before
    // Initialize.
    m_BlurTexture = std::move(blurinputtexture);
    if (m_ComputeShader && m_KernelHandle >= 0)
        m_ComputeShader->SetTexture(m_KernelHandle, "Result", m_BlurTexture);
}

std::shared_ptr<engine::compute::Texture> BlurComputeHandler::Run() {
    if (!m_ComputeShader || m_KernelHandle < 0 || !m_BlurTexture) return m_BlurTexture;
    for (int i = 0; i < m_Iterations; ++i) {
        m_ComputeShader->SetTexture(m_KernelHandle, "Result", m_BlurTexture);
        m_ComputeShader->Dispatch(m_KernelHandle, m_BlurTexture->width(), m_BlurTexture->height(),
                                  1);
    }
    return m_BlurTexture;
}

void BlurComputeHandler::Dispose() {}

}  // namespace game
