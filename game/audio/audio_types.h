#pragma once
// Registers the sound player's component and asset types ("SoundManager",
// "AudioSourceObject", "SoundsStorage") and the engine's audio types they use, so
// scenes, templates and assets can name them. Safe to call more than once.

namespace game {

void RegisterAudioTypes();

}  // namespace game
