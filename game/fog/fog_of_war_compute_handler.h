#pragma once
// The fog pass: turns the vision points of the registry (game/fog/vision_handler.h)
// and the blocking map into a W x H fog texture, one texel per cell, with the
// kernel "CSFogOfWar" in groups of 8 x 8 texels: (W / 8, H / 8, 1) groups, so
// with sizes that are not multiples of 8 the last rows and columns stay
// uncomputed (the output starts as transparent black, which reads as fog).
//
// The vision buffer holds kMaxVisionPoints points. With more sources registered
// the first kMaxVisionPoints are uploaded and a warning is logged once per pass.

#include <memory>

#include "engine/compute/compute.h"
#include "engine/core/math.h"
#include "game/fog/compute_shader_handler.h"

namespace game {

inline constexpr int kMaxVisionPoints = 1024;

class FogOfWarComputeHandler : public ComputeShaderHandler {
  public:
    // `width` x `height` cells over a map of `mapwidth` x `mapheight` world
    // units centred on `worldposition`; `collisionTexture` is the blocking
    // render texture (W x H, red 1 blocked), not owned.
    FogOfWarComputeHandler(std::shared_ptr<engine::compute::Program> program, int width, int height,
                           int mapwidth, int mapheight, const engine::Vec3& worldposition,
                           std::shared_ptr<engine::compute::Texture> collisionTexture);

    std::shared_ptr<engine::compute::Texture> Run() override;
    void Initialize() override;
    void Dispose() override;

    std::shared_ptr<engine::compute::Buffer> m_VisionBuffer;  // kMaxVisionPoints x 16 bytes
    std::shared_ptr<engine::compute::Texture> m_FogOfWarRenderTexture;  // W x H, RGBA8, the output
    std::shared_ptr<engine::compute::Texture> m_CollisionTexture;       // not owned
    int m_Width = 0, m_Height = 0;                                      // [Units: cells]
    int m_MapWidth = 0, m_MapHeight = 0;                                // [Units: world units]
    float m_CellSize = 0;                                               // m_MapWidth / m_Width
    engine::Vec3 m_WorldPosition{0, 0, 0};                              // the map's centre
    int m_KernelHandle = -1;

  private:
    bool warnedOverflow_ = false;
};

}  // namespace game
