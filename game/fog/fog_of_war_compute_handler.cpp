/*
 * Uploads the registered vision points and runs the kernel that draws the coarse fog from them.
 * Initialize creates the buffer and the output texture and binds what stays the same between runs,
 * so Run only has to send the points and their count. The output is one texture, reused and
 * returned by each Run.
 */
#include "game/fog/fog_of_war_compute_handler.h"

#include <algorithm>
#include <span>

#include "engine/core/log.h"
#include "game/fog/vision_handler.h"

namespace game {

// The cell size comes from the width alone: 128 world units over 64 cells give 2. A width of 0
// gives 0 instead of a division by zero.
FogOfWarComputeHandler::FogOfWarComputeHandler(
    std::shared_ptr<engine::compute::Program> program, int width, int height, int mapwidth,
    int mapheight, const engine::Vec3& worldposition,
    std::shared_ptr<engine::compute::Texture> collisionTexture)
    : ComputeShaderHandler(std::move(program)),
      m_CollisionTexture(std::move(collisionTexture)),
      m_Width(width),
      m_Height(height),
      m_MapWidth(mapwidth),
      m_MapHeight(mapheight),
      m_CellSize(width != 0 ? static_cast<float>(mapwidth) / static_cast<float>(width) : 0.0f),
      m_WorldPosition(worldposition) {}

void FogOfWarComputeHandler::Initialize() {
    if (!m_ComputeShader) return;
    m_VisionBuffer = engine::compute::Buffer::Create(m_ComputeShader->backend(), kMaxVisionPoints,
                                                     static_cast<int>(sizeof(VisionPoint)));
    m_FogOfWarRenderTexture =
        CreateRenderTexture(m_Width, m_Height, true, engine::TextureFormat::RGBA8);
    if (m_FogOfWarRenderTexture) m_FogOfWarRenderTexture->Clear({0, 0, 0, 0});
    m_KernelHandle = m_ComputeShader->FindKernel("CSFogOfWar");
    // The handle then stays negative, and Run returns the cleared texture without dispatching.
    if (m_KernelHandle < 0) return;
    m_ComputeShader->SetTexture(m_KernelHandle, "Result", m_FogOfWarRenderTexture);
    m_ComputeShader->SetTexture(m_KernelHandle, "CollisionMask", m_CollisionTexture);
    m_ComputeShader->SetBuffer(m_KernelHandle, "VisionPoints", m_VisionBuffer);
    m_ComputeShader->SetFloat("CellSize", m_CellSize);
    m_ComputeShader->SetVector("WorldPosition",
                               {m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 0.0f});
    m_ComputeShader->SetVector(
        "Size", {static_cast<float>(m_MapWidth), static_cast<float>(m_MapHeight), 0.0f, 0.0f});
}

std::shared_ptr<engine::compute::Texture> FogOfWarComputeHandler::Run() {
    if (!m_ComputeShader || m_KernelHandle < 0 || !m_VisionBuffer) return m_FogOfWarRenderTexture;
    VisionHandler& registry = VisionHandler::INSTANCE();
    const std::vector<VisionPoint>& points = registry.GetVisionPoints();
    const int count = registry.Count();
    if (count > kMaxVisionPoints && !warnedOverflow_) {
        warnedOverflow_ = true;
        engine::Log::Warning(
            "{} vision sources are registered but the fog holds {}: only the first {} clear the "
            "fog.",
            count, kMaxVisionPoints, kMaxVisionPoints);
    }
    // With 1500 sources 1024 are uploaded; with none the span is empty and the count sent below is
    // 0.
    const int uploaded = std::min(count, kMaxVisionPoints);
    m_VisionBuffer->SetData(
        std::span<const VisionPoint>(points.data(), static_cast<size_t>(uploaded)));
    m_ComputeShader->SetInt("VisionPointCount", uploaded);
    // A grid of 64 x 48 cells takes 8 x 6 groups.
    m_ComputeShader->Dispatch(m_KernelHandle, m_Width / 8, m_Height / 8, 1);
    return m_FogOfWarRenderTexture;
}

// Releases the point buffer only. The output texture stays, and the manager's ReleaseTextures
// releases it before dropping this handler.
void FogOfWarComputeHandler::Dispose() {
    if (m_VisionBuffer) m_VisionBuffer->Release();
    m_VisionBuffer.reset();
}

}  // namespace game
