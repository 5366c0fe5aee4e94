#pragma once
// Registers the fog of war's types by the names scene files use: the
// components "FogOfWarManager", "VisionComponent", "VisionBlockComponent",
// "FogHideComponent" and the asset "ShaderReferences". Safe to call more than
// once.

namespace game {

void RegisterFogTypes();

}  // namespace game
