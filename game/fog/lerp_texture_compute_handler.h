#pragma once
// The fading pass: moves the kept fog (4W x 4H, RGBA16F, starting as opaque
// black, which is all fog) towards the newest upscaled fog with the kernel
// "CSLerp", in (width / 8, height / 8, 1) groups of 8 x 8 texels. The step is
// "DeltaTime" = (game time now - game time of the previous run) x the speed;
// the first run counts from 0, the start of the game.

#include <memory>

#include "game/fog/compute_shader_handler.h"

namespace game {

class LerpTextureComputeHandler : public ComputeShaderHandler {
  public:
    // `width` x `height`: the kept fog's size [Units: texels]; `lerpspeed`
    // scales the elapsed game time; `dissapearvision` false keeps what was
    // once seen.
    LerpTextureComputeHandler(std::shared_ptr<engine::compute::Program> program, int width,
                              int height, float lerpspeed, bool dissapearvision);

    // Stores the input (not owned) and binds it as "Input".
    void SetLerpInput(std::shared_ptr<engine::compute::Texture> lerpinputtexture);

    std::shared_ptr<engine::compute::Texture> Run() override;
    void Initialize() override;
    void Dispose() override;

    // Runs put off while no one looks at the kept fog. The kernel moves every
    // texel by whole steps of 1/1024 (the step of a run is DeltaTime x 1024,
    // truncated, at most 1024), so runs over an unchanged input add up: Defer
    // takes the time of a run as Run would (m_LastTime moves on) and keeps its
    // step; RunDeferred makes one run of all the kept steps, leaving the kept
    // fog as the runs one by one would have. The input must not change
    // between Defer and RunDeferred (run the deferred steps first).
    void Defer();
    void RunDeferred();
    int deferredSteps() const { return m_DeferredSteps; }

    std::shared_ptr<engine::compute::Texture> m_FogOfWarFinalTexture;  // the kept fog and output
    std::shared_ptr<engine::compute::Texture> m_StartTexture;  // the current input, not owned
    int m_KernelHandle = -1;
    int m_Width = 0, m_Height = 0;
    float m_LerpSpeed = 0;
    bool m_DissapearVision = false;
    float m_LastTime = 0;     // [Units: s] game time of the previous run
    int m_DeferredSteps = 0;  // [Units: 1/1024] the steps of the runs put off, at most 1024
};

}  // namespace game
