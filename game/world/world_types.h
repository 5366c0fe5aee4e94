#pragma once
// Registers the world's component and asset types by the names scene files use
// ("GameScript", "Room", "Wall", "Labyrinth", "Key", "Coin", "FinishDoor",
// "StaticGeometry", "Door", "DoorCollider", "BlockItem", "TutorTrigger"; the
// asset "RoomStorage") and the controller's early execution order. Safe to call
// more than once.

namespace game {

void RegisterWorldTypes();

}  // namespace game
