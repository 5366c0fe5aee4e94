#pragma once
// Registers the cameras' components by the names scene files use ("GameCamera",
// "MiniMap"). Safe to call more than once.

namespace game {

void RegisterCameraTypes();

}  // namespace game
