#pragma once
// Registers the characters' components (Stickmen, Skin, Agent, Player, Zorelle,
// Follower) and data assets (AnimData, SkinStorage) by name for the content.
// Safe to call more than once.

namespace game {

void RegisterCharacterTypes();

}  // namespace game
