/*
 * Wires an input texture through the upscale kernel into an output four times as wide and high.
 * Initialize makes the output and finds the kernel, so it must precede SetFogOfWarInput, which
 * otherwise stores the input without binding it. Run then dispatches and returns the same output
 * texture each time.
 */
#include "game/fog/upscale_fog_compute_handler.h"

namespace game {

UpscaleFogComputeHandler::UpscaleFogComputeHandler(
    std::shared_ptr<engine::compute::Program> program, int width, int height)
    : ComputeShaderHandler(std::move(program)), m_Width(width), m_Height(height) {}

void UpscaleFogComputeHandler::Initialize() {
    if (!m_ComputeShader) return;
    m_FogOfWarUpscaledTexture =
        CreateRenderTexture(m_Width * 4, m_Height * 4, true, engine::TextureFormat::RGBA8);
    m_KernelHandle = m_ComputeShader->FindKernel("CSUpscale");
    if (m_KernelHandle < 0) return;
    m_ComputeShader->SetTexture(m_KernelHandle, "Result", m_FogOfWarUpscaledTexture);
    // The kernel is given the input size, not the size of the enlarged output.
    m_ComputeShader->SetInt("ResolutionX", m_Width);
    m_ComputeShader->SetInt("ResolutionY", m_Height);
}

void UpscaleFogComputeHandler::SetFogOfWarInput(
    std::shared_ptr<engine::compute::Texture> FogofwarInputTexture) {
    m_FogOfWarInputTexture = std::move(FogofwarInputTexture);
    if (m_ComputeShader && m_KernelHandle >= 0)
        m_ComputeShader->SetTexture(m_KernelHandle, "Input", m_FogOfWarInputTexture);
}

std::shared_ptr<engine::compute::Texture> UpscaleFogComputeHandler::Run() {
    // Multiplying before dividing means even input sizes suffice: 130 x 4 / 8 = 65 groups cover
    // all 520 texels.
    if (m_ComputeShader && m_KernelHandle >= 0)
        m_ComputeShader->Dispatch(m_KernelHandle, m_Width * 4 / 8, m_Height * 4 / 8, 1);
    return m_FogOfWarUpscaledTexture;
}

void UpscaleFogComputeHandler::Dispose() {}

}  // namespace game
