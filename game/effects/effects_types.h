#pragma once
// Registers the effect player's components ("EffectsManager",
// "ParticleSettings") and the particle types their templates use, so scenes and
// templates can name them. Safe to call more than once.

namespace game {

void RegisterEffectsTypes();

}  // namespace game
