#pragma once
// Particle effects by kind. Any part of the game plays one by raising the
// static event OnPlay() with the kind, a world position and an optional parent
// (RaisePlay does it only when someone listens). Every enabled EffectsManager
// listens and, for each of its Effects entries of that kind in order, copies
// the entry's template at the position (world space, no rotation) under the
// parent, or at the root of the active scene when there is none. Each copy gets
// a ParticleSettings watcher with OnlyDeactivate set, which switches it off
// once its particles have died; copies are never reused and are released with
// their scene. A kind with no entry plays nothing; so does raising the event
// while no manager is enabled (the request is lost, not queued). Two enabled
// managers both play every effect.
//
// Scene form:
//   {"type": "EffectsManager", "Effects": [
//      {"particleSystem": {"template": "EffectHit"}, "effectType": "Hit"},
//      {"particleSystem": {"template": "EffectFin"}, "effectType": "FinEffect"}]}

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace engine {
class ParticleSystem;
}  // namespace engine

namespace game {

class EffectsManager : public engine::Component {
  public:
    enum class EffectType : int32_t {
        Hit = 0,        // a monster's kick on a jammed door: wood chips and dust
        FinEffect = 1,  // the burst at the exit
        three = 2,
        four = 3,
        five = 4,
    };

    struct Effect {
        // The template to copy: the object this particle system sits on, with
        // everything below it. Empty entries are skipped.
        engine::Ref<engine::ParticleSystem> particleSystem;
        EffectType effectType = EffectType::Hit;
    };

    std::vector<Effect> Effects;  // several entries may share a kind; may be empty

    // The effect requests, shared by the whole game: (kind, world position,
    // parent or nullptr). Handlers run at once, inside the raise.
    static engine::Event<EffectType, engine::Vec3, engine::GameObject*>& OnPlay();
    // Raises OnPlay when it has subscribers; else nothing happens.
    static void RaisePlay(EffectType effect, engine::Vec3 pos,
                          engine::GameObject* parent = nullptr);

    // The listener: one new copy per entry of `effect` (see above).
    void Play(EffectType effect, engine::Vec3 pos, engine::GameObject* parent);

    void Reflect(engine::Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;
};

constexpr auto EnumNamesOf(EffectsManager::EffectType) {
    using enum EffectsManager::EffectType;
    return engine::EnumNames<EffectsManager::EffectType>(
        "EffectType",
        {{Hit, "Hit"}, {FinEffect, "FinEffect"}, {three, "three"}, {four, "four"}, {five, "five"}});
}
using engine::ToString;

// Scene forms: a kind is its name ("FinEffect") or its number; an entry is
// {"particleSystem": ..., "effectType": ...}. Unknown names and keys are errors.
void to_json(engine::Json& j, const EffectsManager::Effect& e);
void from_json(const engine::Json& j, EffectsManager::Effect& e);

}  // namespace game
