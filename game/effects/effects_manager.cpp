/*
 * Carries effect requests from any caller to the managers that copy templates into the scene.
 * RaisePlay invokes one shared event; a manager subscribes its Play in OnEnable and removes it in
 * OnDisable, and the two must stay paired. The JSON functions convert single entries of the
 * Effects list.
 */
#include "game/effects/effects_manager.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "game/effects/particle_settings.h"

namespace game {

using EffectType = EffectsManager::EffectType;

void to_json(engine::Json& j, const EffectsManager::Effect& e) {
    j = engine::Json{{"particleSystem", e.particleSystem}, {"effectType", e.effectType}};
}

void from_json(const engine::Json& j, EffectsManager::Effect& e) {
    if (!j.is_object())
        throw std::runtime_error(fmt::format("an effect entry is an object, not {}", j.dump()));
    // Reset first, so a key left out means its default: an entry with only "particleSystem" is of
    // kind Hit.
    e = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "particleSystem")
            e.particleSystem = it->get<engine::Ref<engine::ParticleSystem>>();
        else if (it.key() == "effectType")
            e.effectType = it->get<EffectType>();
        else
            throw std::runtime_error(fmt::format("an effect entry has no field '{}'", it.key()));
    }
}

// The local static is built on the first call, so the event exists however early it is asked for.
engine::Event<EffectType, engine::Vec3, engine::GameObject*>& EffectsManager::OnPlay() {
    static engine::Event<EffectType, engine::Vec3, engine::GameObject*> e;
    return e;
}

void EffectsManager::RaisePlay(EffectType effect, engine::Vec3 pos, engine::GameObject* parent) {
    if (OnPlay().HasSubscribers()) OnPlay().Invoke(effect, pos, parent);
}

void EffectsManager::Reflect(engine::Reflector& r) {
    r.Field("Effects", Effects);
}

void EffectsManager::OnEnable() {
    OnPlay().Add(this, &EffectsManager::Play);
}

void EffectsManager::OnDisable() {
    OnPlay().Remove(this, &EffectsManager::Play);
}

void EffectsManager::Play(EffectType effect, engine::Vec3 pos, engine::GameObject* parent) {
    // Copying wakes the copy, whose components may raise effects of their own:
    // walk a snapshot so the list may change meanwhile.
    const std::vector<Effect> entries = Effects;
    for (const Effect& entry : entries) {
        if (entry.effectType != effect) continue;
        const engine::ParticleSystem* ps = entry.particleSystem.Get();
        if (!ps || !ps->gameObject()) {
            engine::Log::Warning("EffectsManager on '{}': an entry of {} has no template", name(),
                                 ToString(effect));
            // Only this entry is dropped; later entries of the same kind still play.
            continue;
        }
        engine::GameObject* copy =
            engine::Instantiate(*ps->gameObject(), pos, engine::Quat(1, 0, 0, 0), parent);
        if (!copy) continue;  // Instantiate logged why
        // The flag is set after AddComponent, which may already have started the watcher. That is
        // early enough, because CheckIfAlive waits kCheckInterval before it first reads the flag.
        copy->AddComponent<ParticleSettings>()->OnlyDeactivate = true;
    }
}

}  // namespace game
