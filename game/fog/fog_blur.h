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

#include "game/fog/fog_texture.h"

namespace game {

// Both textures on the CPU back end and of the same size; otherwise logged and
// nothing is written. `source` and `target` must differ.
void BlurFullScreenCpu(const FogTexture& source, FogTexture& target);

}  // namespace game
