/*
 * Builds the stock particle effects on an object the caller supplies. ApplyEffectPreset picks a
 * builder, the builder fills emitter settings, and Add turns each set into a particle system with
 * its renderer. An effect with several emitters keeps the first on the object itself and puts the
 * others on child objects. Nothing is remembered between calls, so applying a preset twice adds
 * its systems twice.
 */
#include "game/effects/effect_presets.h"

#include "engine/particles/particle_system.h"
#include "engine/particles/particle_system_renderer.h"

namespace game {

using engine::Color;
using engine::EmitShape;
using engine::GameObject;
using engine::LifeGradient;
using engine::SimulationSpace;
// game::ParticleSettings is the effect watcher; these are the engine's emitter settings.
using Emitter = engine::ParticleSettings;

namespace {

void Add(GameObject& o, const Emitter& s) {
    auto* ps = o.AddComponent<engine::ParticleSystem>();
    // Added to a live object the system may already have started with the
    // defaults; start over with the preset.
    ps->Stop(false);
    ps->Clear(false);
    // The settings are replaced whole: a field that a preset leaves unset has the Emitter default,
    // whatever the system held before.
    ps->settings() = s;
    if (s.playOnAwake && o.activeInHierarchy()) ps->Play(false);
    o.AddComponent<engine::ParticleSystemRenderer>();
}

// Fades in fast, out slowly: puffs that do not pop.
LifeGradient Puff() {
    // The colour stays white and only alpha moves: a puff living 1 s is fully opaque at 0.12 s and
    // gone at 1 s.
    return {{{0, {1, 1, 1, 0}}, {0.12f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}}};
}

// Shared base of both dust presets. A size of 0.5 gives start sizes from 0.35 to 0.55, and the
// size curve then runs from 0.6 up to 1.7 over the puff's life.
Emitter Dust(float size, float radius, Color a, Color b) {
    Emitter s;
    s.duration = 1;
    s.looping = true;
    s.simulationSpace = SimulationSpace::World;
    s.rateOverTime = 0;
    // Emission depends on distance alone: 2 m of movement makes about six puffs.
    s.rateOverDistance = 3;
    s.startLifetime = {0.5f, 0.9f};
    s.startSpeed = {0.3f, 0.9f};
    s.startSize = {size * 0.7f, size * 1.1f};
    s.startRotation = {0, 360};
    s.angularVelocity = {-40, 40};
    s.startColor = a;
    s.startColorAlt = b;
    // Positive y, so the puffs drift upward, unlike the chips and confetti below.
    s.gravity = {0, 0.4f, 0};
    s.drag = 2.5f;
    s.shape = EmitShape::Cone;
    s.shapeAngle = 40;
    s.shapeRadius = radius;
    s.sizeOverLifetime.keys = {{0, 0.6f}, {1, 1.7f}};
    s.colorOverLifetime = Puff();
    s.maxParticles = 200;
    return s;
}

void DoorHit(GameObject& o) {
    Emitter cloud;
    cloud.duration = 0.5f;
    cloud.looping = false;
    cloud.simulationSpace = SimulationSpace::World;
    cloud.rateOverTime = 0;
    cloud.bursts.push_back({0, {22, 28}});
    cloud.startLifetime = {0.6f, 1.1f};
    cloud.startSpeed = {1.5f, 3.5f};
    cloud.startSize = {0.6f, 1.1f};
    cloud.startRotation = {0, 360};
    cloud.angularVelocity = {-60, 60};
    cloud.startColor = {0.62f, 0.56f, 0.48f, 0.7f};
    cloud.startColorAlt = {0.5f, 0.45f, 0.4f, 0.6f};
    cloud.drag = 3.5f;
    cloud.shape = EmitShape::Sphere;
    cloud.shapeRadius = 0.4f;
    cloud.sizeOverLifetime.keys = {{0, 0.5f}, {1, 1.6f}};
    cloud.colorOverLifetime = Puff();
    Add(o, cloud);

    Emitter chips;
    chips.duration = 0.5f;
    chips.looping = false;
    chips.simulationSpace = SimulationSpace::World;
    chips.rateOverTime = 0;
    chips.bursts.push_back({0, {14, 20}});
    // The burst comes at time 0, so the longest life here, 1.2 s, is also when the last chip goes.
    // A later burst or a longer life would break the limit given in the header.
    chips.startLifetime = {0.8f, 1.2f};
    chips.startSpeed = {4, 8};
    chips.startSize = {0.12f, 0.26f};
    chips.startRotation = {0, 360};
    chips.angularVelocity = {-720, 720};
    chips.startColor = {0.55f, 0.34f, 0.17f, 1};
    chips.startColorAlt = {0.78f, 0.52f, 0.26f, 1};
    chips.gravity = {0, -14, 0};
    chips.drag = 0.5f;
    chips.shape = EmitShape::Hemisphere;
    chips.shapeRadius = 0.3f;
    // Chips stay opaque for 80% of their life: one that lives 1 s starts to fade at 0.8 s.
    chips.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {0.8f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    // A child object keeps the chips' system apart from the cloud's, which already sits on the
    // object.
    Add(*o.CreateChild("Chips"), chips);
}

void WinBurst(GameObject& o) {
    Emitter flash;
    flash.duration = 1;
    flash.looping = false;
    flash.rateOverTime = 0;
    flash.bursts.push_back({0, 30});
    flash.startLifetime = {0.4f, 0.7f};
    flash.startSpeed = {2, 4};
    flash.startSize = {0.5f, 0.9f};
    flash.startColor = {1, 0.97f, 0.75f, 1};
    flash.startColorAlt = {1, 0.85f, 0.4f, 1};
    flash.drag = 2;
    flash.shape = EmitShape::Sphere;
    flash.shapeRadius = 0.2f;
    // The flash shrinks to nothing while it fades.
    flash.sizeOverLifetime.keys = {{0, 1}, {1, 0}};
    flash.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    Add(o, flash);

    // Each row holds a start colour and its alternative. Rows and names share the index, so keep
    // both in the same order: i = 2 is the cyan pair and "ConfettiCyan".
    const Color colours[4][2] = {{{1, 0.84f, 0.1f, 1}, {1, 0.7f, 0.05f, 1}},
                                 {{1, 0.3f, 0.55f, 1}, {0.9f, 0.15f, 0.4f, 1}},
                                 {{0.2f, 0.8f, 1, 1}, {0.1f, 0.55f, 0.95f, 1}},
                                 {{0.4f, 0.9f, 0.3f, 1}, {0.2f, 0.75f, 0.2f, 1}}};
    const char* names[4] = {"ConfettiGold", "ConfettiPink", "ConfettiCyan", "ConfettiGreen"};
    for (int i = 0; i < 4; ++i) {
        Emitter c;
        c.duration = 1;
        c.looping = false;
        c.simulationSpace = SimulationSpace::World;
        c.rateOverTime = 0;
        c.bursts.push_back({0, {18, 24}});
        // The second burst sets the effect's length: 0.25 s plus the longest life of 2.1 s ends at
        // 2.35 s, inside the header's 2.5 s. Both bursts give 30 to 40 pieces a colour, 120 to 160
        // in total.
        c.bursts.push_back({0.25f, {12, 16}});
        c.startLifetime = {1.4f, 2.1f};
        c.startSpeed = {6, 11};
        c.startSize = {0.14f, 0.28f};
        c.startRotation = {0, 360};
        c.angularVelocity = {-540, 540};
        c.startColor = colours[i][0];
        c.startColorAlt = colours[i][1];
        c.gravity = {0, -9, 0};
        c.drag = 1.6f;
        c.shape = EmitShape::Hemisphere;
        c.shapeRadius = 0.3f;
        c.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {0.75f, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
        Add(*o.CreateChild(names[i]), c);
    }
}

}  // namespace

// There is no default case: a value outside the enumerators adds nothing.
void ApplyEffectPreset(EffectPreset preset, GameObject& object) {
    switch (preset) {
        case EffectPreset::RunDust:
            Add(object,
                Dust(0.5f, 0.15f, {0.72f, 0.66f, 0.58f, 0.75f}, {0.62f, 0.57f, 0.5f, 0.7f}));
            return;
        case EffectPreset::MonsterDust: {
            Emitter s = Dust(0.8f, 0.35f, {0.55f, 0.5f, 0.45f, 0.65f}, {0.45f, 0.4f, 0.36f, 0.6f});
            // Overrides Dust's values before Add copies them: 10 m of movement makes about 25
            // puffs instead of 30, living up to 1.2 s instead of 0.9 s.
            s.rateOverDistance = 2.5f;
            s.startLifetime = {0.7f, 1.2f};
            Add(object, s);
            return;
        }
        case EffectPreset::DoorHit:
            DoorHit(object);
            return;
        case EffectPreset::WinBurst:
            WinBurst(object);
            return;
    }
}

}  // namespace game
