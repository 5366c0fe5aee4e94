#pragma once
// Registers the threat half of the game by the names scene files use: the
// monsters ("Monster", "PlayerChecker"), the showcase ("MonsterRoom", "MModel"),
// doors and block items ("Door", "DoorCollider", "BlockItem") and the two
// interface pieces ("ScreamUI", "HoldToMove"), with the
// monsters' execution order (after the rooms they look up when they wake).
// Safe to call more than once.

namespace game {

void RegisterMonsterTypes();

}  // namespace game
