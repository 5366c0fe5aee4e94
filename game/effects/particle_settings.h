#pragma once
// The watcher on an effect object: from every time the object is enabled, it
// checks every kCheckInterval (0.5 s of game time; the first check comes that
// long after enabling, so an effect is never removed sooner) whether the
// object's particle systems, its own and all below it, have neither live
// particles nor emission left. The first check that finds them dead switches
// the object off (OnlyDeactivate) or destroys it, and the watching ends.
// Copies made by EffectsManager are switched off; an authored effect object
// carrying this watcher with the default is destroyed.
//
// Put it only on effect objects: an object with no particle system on it or
// below it is left alone (logged once per enabling).
//
// Scene form: {"type": "ParticleSettings", "OnlyDeactivate": true}

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace game {

class ParticleSettings : public engine::Component {
  public:
    static constexpr float kCheckInterval = 0.5f;  // [Units: s of game time]

    bool OnlyDeactivate = false;  // true: switch off when dead; false: destroy

    // The watcher's routine handle while it runs.
    engine::RoutineHandle itCheck;

    // The watcher; started by OnEnable.
    engine::Routine CheckIfAlive();

    void Reflect(engine::Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace game
