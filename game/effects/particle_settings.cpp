#include "game/effects/particle_settings.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/particles/particle_system.h"

namespace game {

void ParticleSettings::Reflect(engine::Reflector& r) {
    r.Field("OnlyDeactivate", OnlyDeactivate);
}

void ParticleSettings::OnEnable() {
    StopRoutine(itCheck);
    itCheck = StartRoutine(CheckIfAlive());
}

void ParticleSettings::OnDisable() {
    // Switching the object off stops the watcher; disabling only this component
    // must too, or a later enabling would run two.
    StopRoutine(itCheck);
}

engine::Routine ParticleSettings::CheckIfAlive() {
    // The routine belongs to this component and stops with it or its object,
    // so `this` holds at every resume.
    for (;;) {
        co_await engine::WaitForSeconds{kCheckInterval};
        const auto systems = gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true);
        if (systems.empty()) {
            engine::Log::Warning("ParticleSettings on '{}': no particle system to watch", name());
            co_return;
        }
        const bool alive =
            std::any_of(systems.begin(), systems.end(),
                        [](const engine::ParticleSystem* s) { return s->IsAlive(false); });
        if (alive) continue;
        itCheck.Reset();
        if (OnlyDeactivate)
            gameObject()->SetActive(false);
        else
            engine::Destroy(gameObject());
        co_return;
    }
}

}  // namespace game
