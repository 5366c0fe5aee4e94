#pragma once
// Registers every interface type by the name scene files write: the in-level
// HUD, the end screens and their reward, the scream overlay and hold-to-move
// hint, the hub and its shop, the settings panel, the on-screen joysticks and
// the frame-rate display; and puts the joysticks' updates before the
// components that read them. Safe to call more than once.

namespace game {

void RegisterUITypes();

}  // namespace game
