#pragma once
// Registers the particle components by name ("ParticleSystem",
// "ParticleSystemRenderer") so scene files can create them and Instantiate can
// copy them. Safe to call more than once; the components' constructors call it.

namespace engine {

void RegisterParticleTypes();

}  // namespace engine
