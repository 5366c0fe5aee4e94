#pragma once
// Registers the fog of war's types by the names scene files use: the
// components "FogOfWarManager", "VisionComponent", "VisionBlockComponent",
// "FogHideComponent", the test bench's "DemoSpawner", "CameraMovement",
// "MovementComponent", "LookAtCameraComponent"; the asset "ShaderReferences";
// and the bench scene "FogTest" (built in code). Safe to call more than once.

namespace game {

void RegisterFogTypes();

}  // namespace game
