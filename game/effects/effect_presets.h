#pragma once
// The game's stock effects, made in code so that the effect templates under
// content/templates/ can be saved from them and tests can build them: each
// turns an object into the effect by adding its engine::ParticleSystem and
// engine::ParticleSystemRenderer, and child objects for its parts.
//
//   RunDust      puffs behind a running figure: emitted per metre moved, in world
//                space, so standing still makes none; loops until stopped
//   MonsterDust  the same, heavier and darker, for monsters on the move
//   DoorHit      a kicked door: a dust cloud and a spray of wood chips that fall;
//                plays once, every particle gone within 1.2 s
//   WinBurst     confetti in four colours around a bright flash; plays once, gone
//                within 2.5 s

#include <string_view>

#include "engine/core/enum_names.h"
#include "engine/core/game_object.h"

namespace game {

enum class EffectPreset { RunDust, MonsterDust, DoorHit, WinBurst };
constexpr auto EnumNamesOf(EffectPreset) {
    using enum EffectPreset;
    return engine::EnumNames<EffectPreset>("EffectPreset", {{RunDust, "RunDust"},
                                                            {MonsterDust, "MonsterDust"},
                                                            {DoorHit, "DoorHit"},
                                                            {WinBurst, "WinBurst"}});
}
using engine::ToString;

// Adds the preset's systems to `object` (which should have none yet). The
// systems play as soon as the object is enabled in a loaded scene.
void ApplyEffectPreset(EffectPreset preset, engine::GameObject& object);

}  // namespace game
