#pragma once
// Registers the on-screen joysticks and the frame-rate display with the type
// registry (names as scene files write them) and puts the joysticks' updates
// before the components that read them.

namespace game {

void RegisterUiTypes();

}  // namespace game
