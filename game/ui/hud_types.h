#pragma once
// Registers the camera rigs, the level HUD, the shell's panel and the end
// screens with the type registry, under their class names.

namespace game {

void RegisterHudTypes();

}  // namespace game
