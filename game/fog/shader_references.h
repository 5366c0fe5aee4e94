#pragma once
// The fog's shader set, a data asset: the names of the four compute programs
// the fog manager runs ("<name>.compute.glsl" in the shader library; the CPU
// back end reads the same files). The defaults name the game's own programs
// under content/shaders/fog/, so an asset file may list only its type:
//   {"type": "ShaderReferences"}

#include <string>

#include "engine/serial/asset.h"

namespace game {

class ShaderReferences : public engine::Asset {
  public:
    std::string m_FogOfWarComputeShader = "FogOfWar";       // kernel "CSFogOfWar"
    std::string m_UpscaleComputeShader = "FogUpscale";      // kernel "CSUpscale"
    std::string m_LerpComputeShader = "FogLerp";            // kernel "CSLerp"
    std::string m_FogOfWarCheckComputeShader = "FogCheck";  // kernel "CSFogCheck"

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
