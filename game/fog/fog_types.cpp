/*
 * Ties each fog class to the string that scene files know it by: the components go to the type
 * registry, the shader set to the asset registry. Changing a string would break files that use the
 * old one.
 */
#include "game/fog/fog_types.h"

#include "engine/core/reflect.h"
#include "engine/serial/asset.h"
#include "game/fog/fog_hide_component.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/fog/shader_references.h"
#include "game/fog/vision_block_component.h"
#include "game/fog/vision_component.h"

namespace game {

void RegisterFogTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<FogOfWarManager>("FogOfWarManager");
    TypeRegistry::Register<VisionComponent>("VisionComponent");
    TypeRegistry::Register<VisionBlockComponent>("VisionBlockComponent");
    TypeRegistry::Register<FogHideComponent>("FogHideComponent");
    engine::AssetRegistry::Register<ShaderReferences>("ShaderReferences");
}

}  // namespace game
