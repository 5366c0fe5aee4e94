/*
 * Enters the particle types, then the two effect components, into the type registry under the
 * names scene data uses for them.
 */
#include "game/effects/effects_types.h"

#include "engine/core/reflect.h"
#include "engine/particles/particle_types.h"
#include "game/effects/effects_manager.h"
#include "game/effects/particle_settings.h"

namespace game {

void RegisterEffectsTypes() {
    engine::RegisterParticleTypes();
    engine::TypeRegistry::Register<EffectsManager>("EffectsManager");
    engine::TypeRegistry::Register<ParticleSettings>("ParticleSettings");
}

}  // namespace game
