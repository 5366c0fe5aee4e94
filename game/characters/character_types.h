#pragma once
// Registers the characters' components by the names scene files use (Stickmen,
// Skin, Agent, Player, Zorelle, Follower; the monsters Monster, PlayerChecker,
// the showcase MonsterRoom, MModel) and data assets (AnimData, SkinStorage),
// with the movers' and monsters' execution order (after the rooms they look up
// when they wake). Safe to call more than once.

namespace game {

void RegisterCharacterTypes();

}  // namespace game
