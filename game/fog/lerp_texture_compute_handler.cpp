/*
 * Drives a fade kernel that reads the bound input and writes into one persistent texture, so each
 * dispatch continues from the last result. Initialize comes before SetLerpInput, which binds
 * nothing until the kernel index is known. Run and Defer both advance the same clock, so each
 * stretch of game time is counted once, either dispatched at once or saved as steps for
 * RunDeferred.
 */
#include "game/fog/lerp_texture_compute_handler.h"

#include <algorithm>

#include "engine/core/time.h"

namespace game {

LerpTextureComputeHandler::LerpTextureComputeHandler(
    std::shared_ptr<engine::compute::Program> program, int width, int height, float lerpspeed,
    bool dissapearvision)
    : ComputeShaderHandler(std::move(program)),
      m_Width(width),
      m_Height(height),
      m_LerpSpeed(lerpspeed),
      m_DissapearVision(dissapearvision) {}

void LerpTextureComputeHandler::Initialize() {
    if (!m_ComputeShader) return;
    m_KernelHandle = m_ComputeShader->FindKernel("CSLerp");
    m_FogOfWarFinalTexture =
        CreateRenderTexture(m_Width, m_Height, true, engine::TextureFormat::RGBA16F);
    if (m_FogOfWarFinalTexture) m_FogOfWarFinalTexture->Clear({0, 0, 0, 1});
    if (m_KernelHandle >= 0)
        m_ComputeShader->SetTexture(m_KernelHandle, "Result", m_FogOfWarFinalTexture);
}

void LerpTextureComputeHandler::SetLerpInput(
    std::shared_ptr<engine::compute::Texture> lerpinputtexture) {
    m_StartTexture = std::move(lerpinputtexture);
    if (m_ComputeShader && m_KernelHandle >= 0)
        m_ComputeShader->SetTexture(m_KernelHandle, "Input", m_StartTexture);
}

std::shared_ptr<engine::compute::Texture> LerpTextureComputeHandler::Run() {
    // Without a program or kernel the caller still gets the kept texture, which is null if
    // Initialize could not make one.
    if (!m_ComputeShader || m_KernelHandle < 0) return m_FogOfWarFinalTexture;
    m_ComputeShader->SetFloat("DeltaTime", (engine::Time::time() - m_LastTime) * m_LerpSpeed);
    m_ComputeShader->SetBool("DissapearVision", m_DissapearVision);
    // Integer division counts whole groups, so both sizes need to be multiples of 8: 512 texels
    // give 64 groups.
    m_ComputeShader->Dispatch(m_KernelHandle, m_Width / 8, m_Height / 8, 1);
    m_LastTime = engine::Time::time();
    return m_FogOfWarFinalTexture;
}

void LerpTextureComputeHandler::Defer() {
    const float delta = std::clamp((engine::Time::time() - m_LastTime) * m_LerpSpeed, 0.0f, 1.0f);
    // The fraction is dropped per call, as the kernel does per run: 0.1 s at speed 2 gives 0.2 x
    // 1024 = 204.8, kept as 204. At 1024 the fade is complete, so more steps add nothing.
    m_DeferredSteps = std::min(m_DeferredSteps + static_cast<int>(delta * 1024.0f), 1024);
    m_LastTime = engine::Time::time();
}

void LerpTextureComputeHandler::RunDeferred() {
    if (m_DeferredSteps == 0 || !m_ComputeShader || m_KernelHandle < 0) return;
    // Half a step above the whole steps, so that truncating gives them back exactly.
    m_ComputeShader->SetFloat("DeltaTime", (static_cast<float>(m_DeferredSteps) + 0.5f) / 1024.0f);
    m_ComputeShader->SetBool("DissapearVision", m_DissapearVision);
    m_ComputeShader->Dispatch(m_KernelHandle, m_Width / 8, m_Height / 8, 1);
    m_DeferredSteps = 0;
}

void LerpTextureComputeHandler::Dispose() {}

}  // namespace game
