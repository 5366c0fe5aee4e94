#pragma once
// The CPU back end's copy of the "Blur" full-screen shader
// (content/shaders/fog/Blur.shader.glsl): a 3 x 3 binomial blur of every
// channel, edges clamped, written texel for texel into a target of the same
// size and rounded to the target's format.
//
// The shader's multiplications are all by powers of two, so this copy adds the
// same numbers in the same order; the results differ from the GPU's only where
// the GPU rounds to 16-bit floats differently (at most one unit in the last
// place of a 16-bit float per pass, 1/2048 of the range 0..1).

#include <cstdint>
#include <vector>

#include "engine/compute/compute.h"

namespace game {

// Both textures on the CPU back end and of the same size; otherwise logged and
// nothing is written. `source` and `target` must differ.
void BlurFullScreenCpu(const engine::compute::Texture& source, engine::compute::Texture& target);

// The fog manager's blur on the CPU back end, kept from one run to the next:
// Run leaves in `target` what copying `source` into it and then blurring it
// `passes` times (BlurFullScreenCpu into a second texture of the same format
// and back, alternately) leaves there, texel for texel. Only the texels that
// the source's changes since the last run reach are computed again (each pass
// reaches one texel further); when nothing changed, nothing is done. It holds
// a copy of the texture for every pass (passes + 1 of them).
class FogBlurChainCpu {
  public:
    // Both CPU textures of one size, not the same one; passes >= 0.
    void Run(const engine::compute::Texture& source, engine::compute::Texture& target, int passes);
    // The texel (x, y) that Run would leave in `target`, from the texels of
    // `source` within `passes` of it alone: a query of one texel while the
    // whole is put off. Neither texture nor the kept passes change. Outside
    // the texture, or on textures Run refuses: zero.
    static engine::Vec4 TexelAt(const engine::compute::Texture& source,
                                const engine::compute::Texture& target, int passes, int x, int y);
    // Forgets the kept passes (the next run computes every texel).
    void Reset();

  private:
    const engine::compute::Texture* source_ = nullptr;
    const engine::compute::Texture* target_ = nullptr;
    uint64_t sourceVersion_ = 0, targetVersion_ = 0;
    int passes_ = -1;
    std::vector<std::vector<engine::Vec4>> stages_;  // the copy, then each pass
    std::vector<engine::Vec4> rows_;
};

}  // namespace game
