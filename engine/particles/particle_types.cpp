#include "engine/particles/particle_types.h"

#include "engine/core/reflect.h"
#include "engine/particles/particle_system.h"

namespace engine {

void RegisterParticleTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Register<ParticleSystem>("ParticleSystem");
}

}  // namespace engine
