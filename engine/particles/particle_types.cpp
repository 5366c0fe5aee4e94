/*
 * Registers both particle components on the first call; the flag is set before registering, so a
 * nested call returns at once.
 */
#include "engine/particles/particle_types.h"

#include "engine/core/reflect.h"
#include "engine/particles/particle_system.h"
#include "engine/particles/particle_system_renderer.h"

namespace engine {

void RegisterParticleTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Register<ParticleSystem>("ParticleSystem");
    TypeRegistry::Register<ParticleSystemRenderer>("ParticleSystemRenderer");
}

}  // namespace engine
