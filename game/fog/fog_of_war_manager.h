#pragma once
// The fog of war of one level. The manager lays a grid of square cells flat
// over the level (world X and Z), keeps a blocking map of the cells no one can
// see through, and drives the passes that turn the vision sources
// (game/fog/vision_handler.h) into a smooth fog mask: the fog pass, the upscale
// pass, the fading pass, a blur and the fog query. The final mask is shown
// through the fog plane's material, copied into m_FogOfWarOutput when one is
// set, and answers IsPositionInFog.
//
// The manager's object's world position is the centre of the map; it must not
// move after creation (the fog pass keeps the position it had then).
//
// Grid: W = m_Resolution (64 once created), scale = W / m_MapWidth,
// m_CellSize = 1 / scale, H = scale x m_MapHeight truncated. Cell (x, y)
// covers world X from c.x - m_MapWidth / 2 + x m_CellSize and world Z from
// c.z - m_MapHeight / 2 + y m_CellSize (integer halves), one cell wide.
//
// Fog convention (shared by the passes, the "Blur" and "FogPlane" shaders and
// the query): the red channel of the masks is how much is seen, 0 fog, 1 seen;
// a texel below 0.5 is in fog. The kept fog and the blur targets start as
// opaque black: the whole map starts in fog.
//
// Back ends: the passes run on the GPU, or on the CPU when no context with
// compute shaders exists or the setting asks for it (game/fog/fog_backend.h).
// Both give the same fog texel for texel (the blur within a 16-bit float's
// last place per pass).
//
// Timers: the fog computation (UpdateFogOfWar) at once and every
// m_FogUpdateInterval seconds; the fading (LerpTexture) at once and every
// 0.02 s of game time. On the CPU back end, while nothing shows the mask
// (ShowsFog: a headless game), the fading runs are put off and the blur
// skipped until a fog query asks (IsPositionInFog), which then answers from
// the same mask as if every run had happened; only the changed part of the
// mask is uploaded when it is shown. Destroying the manager disposes the passes, clears the
// output texture, releases the GPU textures and buffers and frees INSTANCE.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/compute/compute.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/gpu/material.h"
#include "engine/gpu/render_texture.h"
#include "engine/gpu/texture.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_blur.h"
#include "game/fog/shader_references.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class FogOfWarComputeHandler;
class UpscaleFogComputeHandler;
class LerpTextureComputeHandler;
class FogOfWarCheckComputeHandler;

// A registered blocker and the cells it covers; the collider is only a key.
struct VisionBlocker {
    engine::Ref<engine::Collider> collider;
    std::vector<glm::ivec2> cells;
};

class FogOfWarManager : public engine::Component {
  public:
    FogOfWarManager();
    ~FogOfWarManager() override;

    // The first manager created in the running scene; empty once it is destroyed.
    static engine::Ref<FogOfWarManager> INSTANCE;

    // ---- authored ----
    int m_MapWidth = 128;        // [Units: world units] along world X [Limit: > 0]
    int m_MapHeight = 128;       // [Units: world units] along world Z [Limit: > 0]
    int m_Resolution = 16;       // cells across the width (W); 64 once created
    int m_ResolutionHeight = 0;  // cells along the height (H); computed
    // The four compute programs; required (without it there is no fog).
    engine::Ref<ShaderReferences> m_ShaderReferencesObject;
    // The flat object showing the fog; its renderer's own material becomes
    // m_FogMaterial. Optional.
    engine::Ref<engine::GameObject> m_FogPlane;
    float m_FogUpdateInterval = 0.02f;  // [Units: s] fog computation interval [Limit: > 0]
    float m_FogAppearSpeed = 3;         // speed factor of the fading pass
    // true: seen parts fog over again when no source is in range; false: the
    // discovered parts stay visible.
    bool m_VisionDissapear = false;
    int m_BlurIterations = 2;              // blur iterations per new mask [Limit: >= 0]
    engine::Color m_FogColor{0, 0, 0, 1};  // fog colour given to the fog material
    // Receives a copy of every final mask; must be 4W x 4H. Set by code; may be null.
    std::shared_ptr<engine::RenderTexture> m_FogOfWarOutput;
    bool m_LogWarnings = true;  // the missing-plane warning and the output size errors

    // ---- made by creation ----
    std::shared_ptr<engine::Material> m_FogMaterial;   // the plane's own material, or null
    std::shared_ptr<engine::Material> m_BlurMaterial;  // of the shader "Blur" (GPU only)
    float m_CellSize = 0;                              // [Units: world units per cell]
    std::vector<VisionBlocker> m_VisionBlockers;       // in registration order
    // The blocking map, W x H, R16, one texel per cell: 0 free, 1 blocked.
    std::shared_ptr<engine::Texture2D> m_VisionBlockingTexture;
    std::shared_ptr<engine::compute::Texture> m_FogOfWarResultRenderTexture;  // last upscale output
    std::shared_ptr<engine::compute::Texture>
        m_FogOfWarInputRenderTexture;  // last fog output; null at first
    std::shared_ptr<engine::compute::Texture>
        m_VisionBlockingRenderTexture;                              // the passes' copy of the map
    std::shared_ptr<engine::compute::Texture> m_BlurRenderTexture;  // 4W x 4H, RGBA16F
    std::unique_ptr<FogOfWarComputeHandler> m_FogOfWarComputeHandler;
    std::unique_ptr<UpscaleFogComputeHandler> m_UpscaleFogOfWarHandler;
    std::unique_ptr<LerpTextureComputeHandler> m_LerpComputeShaderHandler;
    std::unique_ptr<FogOfWarCheckComputeHandler> m_FogOfWarCheckComputeHandler;
    bool m_Initialized = false;

    // The back end chosen by the last Initialize.
    FogBackend backend() const { return backend_; }

    // ---- blockers (game/fog/vision_block_component.h) ----
    // Registers the collider, or refreshes it when registered (its cells are
    // found again), and rebuilds the blocking map. A dead collider is ignored.
    void SetVisionBlocker(const engine::Ref<engine::Collider>& visionblocker);
    // Forgets the collider and rebuilds the map; none given does nothing.
    void RemoveVisionBlocker(const engine::Ref<engine::Collider>& visionblocker);

    // Whether the final mask shows fog at the position's cell (its lower-left
    // texel of the 4 x 4 block). Outside the map: fog, without a query. A
    // level without fog (no shader set) answers false.
    bool IsPositionInFog(const engine::Vec3& worldposition);

    // World position to cell (truncated toward zero; world Y ignored).
    glm::ivec2 WorldPositionToMapPosition(const engine::Vec3& position) const;
    // Cell to the world position of its lower corner, at the manager's height.
    engine::Vec3 MapPositionToWorldPosition(const glm::ivec2& position) const;

    // The bodies of the two timers.
    void UpdateFogOfWar();
    void LerpTexture();

    // ---- steps, in the order creation runs them ----
    void Initialize();
    void CleanupComputeHandlers();
    void CheckRenderTexture();
    // Copies `source` into m_BlurRenderTexture and blurs it `iterations` times
    // (each a pass into a temporary texture and one back); returns it.
    std::shared_ptr<engine::compute::Texture> Blur(
        const std::shared_ptr<engine::compute::Texture>& source, int iterations);
    void UpscaleTexture();
    void GetColliderPositions(const engine::Ref<engine::Collider>& collider);
    void RecalculateBlockingMap();
    void ResizeVisionBlockerMap();
    // What the authoring tool does when a value changes: once created, the
    // passes are made again for the new values and every blocker re-rasterised;
    // the fog plane is scaled to the map (a 10 x 10 plane mesh).
    void OnValidate();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;

    // Whether anything shows the final mask: the output texture, or the fog
    // plane's material while a GL context can draw it (an enabled renderer
    // on an active plane, and a camera). Headless runs without a context
    // show nothing.
    bool ShowsFog() const;
    // The final mask (what the plane shows and the queries read) brought up
    // to date: the fading and blur put off while nothing showed it run now.
    // Null before the first fading.
    std::shared_ptr<engine::compute::Texture> FinalMask();

  private:
    VisionBlocker* FindBlocker(const engine::Ref<engine::Collider>& c);
    // Runs the fading and the blur put off while nothing showed the mask.
    void CatchUpMask();
    void ReleaseTextures();

    FogBackend backend_ = FogBackend::Cpu;
    FogBlurChainCpu cpuBlur_;  // the CPU back end's blur, kept between runs
    // The cells the blocking map textures hold (1 blocked), W x H row by row;
    // empty when they hold nothing known. Moving blockers are re-registered
    // often without covering other cells: an unchanged map is not rebuilt.
    std::vector<uint8_t> blockingCells_;
    bool maskBehind_ = false;          // fading runs put off since the last mask
    uint64_t upscaledFogVersion_ = 0;  // the fog output's version at the last upscale
};

}  // namespace game
