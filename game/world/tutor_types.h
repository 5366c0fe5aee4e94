#pragma once
// Registers the tutorial trigger ("TutorTrigger") with the type registry.
// Safe to call more than once.

namespace game {

void RegisterTutorTypes();

}  // namespace game
