#pragma once
// Registers the on-screen joysticks and the frame-rate display with the type
// registry (names as scene files write them) and puts the joysticks' updates
// before the components that read them. Safe to call more than once; the
// components' constructors call it too.

namespace game {

void RegisterUiTypes();

}  // namespace game
