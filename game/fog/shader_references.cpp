/*
 * Hands the four program names to the reflector, each under its member's name, which asset files
 * use as key.
 */
#include "game/fog/shader_references.h"

namespace game {

void ShaderReferences::Reflect(engine::Reflector& r) {
    r.Field("m_FogOfWarComputeShader", m_FogOfWarComputeShader);
    r.Field("m_UpscaleComputeShader", m_UpscaleComputeShader);
    r.Field("m_LerpComputeShader", m_LerpComputeShader);
    r.Field("m_FogOfWarCheckComputeShader", m_FogOfWarCheckComputeShader);
}

}  // namespace game
