#pragma once
// CPU particle systems. A system emits particles from a shape at its object
// (continuously by rate over time and over distance, and in timed bursts),
// moves them under gravity and drag, and ages them through size and colour
// curves until their lifetime ends. The ParticleSystems on descendant objects
// are its children: Play, Stop, Clear and IsAlive reach them too unless told
// not to.
//
// A system plays for `duration` seconds (one cycle; a looping system starts
// the next), emitting while it plays; Stop ends the emitting and lets live
// particles finish. isPlaying is true from Play until Stop, or, for a system
// that does not loop, until its cycle is over and its last particle has died.
// With playOnAwake (the default) a system plays as soon as it is enabled.
//
// Systems step once a frame just before the cameras draw (Phase::Render, order
// kParticleRenderOrder), by the frame's game time (or real time with
// useUnscaledTime), so they see every move the frame made. Particles live in
// world space (trails stay behind a moving system) or in the system's local
// space (they move with it). The shape emits around the object's local +Y.
//
// Scene files list the settings by the field names below, e.g.
//   {"type": "ParticleSystem", "duration": 1, "looping": false,
//    "startLifetime": [0.6, 1.2], "startSpeed": [2, 4], "shape": "Cone", "shapeAngle": 30,
//    "bursts": [{"time": 0, "count": [20, 30]}],
//    "colorOverLifetime": [[0, "#ffffffff"], [1, "#ffffff00"]]}

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace engine {

inline constexpr int kParticleRenderOrder = -100;

// A value picked uniformly between `min` and `max` for each particle
// (written [min, max] in JSON, or one number for a constant).
struct MinMax {
    float min = 0, max = 0;
    MinMax() = default;
    MinMax(float v) : min(v), max(v) {}
    MinMax(float lo, float hi) : min(lo), max(hi) {}
};

// A curve over a particle's life (0 at birth, 1 at death): linear between
// keys, constant beyond them; no keys is a constant 1.
struct LifeCurve {
    std::vector<std::pair<float, float>> keys;  // (life 0..1, value), life ascending
    float Evaluate(float life) const;
};

// Colours over a particle's life, mixed linearly; no keys is opaque white.
struct LifeGradient {
    std::vector<std::pair<float, Color>> keys;  // (life 0..1, colour), life ascending
    Color Evaluate(float life) const;
};

struct ParticleBurst {
    float time = 0;         // [Units: s] into the cycle
    MinMax count{10};       // particles per burst
    int cycles = 1;         // bursts in a row [Limit: >= 1]
    float interval = 0.1f;  // [Units: s] between them
};

enum class SimulationSpace { Local, World };
constexpr auto EnumNamesOf(SimulationSpace) {
    using enum SimulationSpace;
    return EnumNames<SimulationSpace>("SimulationSpace", {{Local, "Local"}, {World, "World"}});
}

enum class EmitShape {
    Cone,        // from a disc of `shapeRadius` on local XZ, within `shapeAngle` of +Y
    Sphere,      // from inside a ball of `shapeRadius`, outward
    Hemisphere,  // the upper half (+Y) of the sphere
    Box,         // from inside a box of `shapeBox`, along +Y
};
constexpr auto EnumNamesOf(EmitShape) {
    using enum EmitShape;
    return EnumNames<EmitShape>(
        "EmitShape",
        {{Cone, "Cone"}, {Sphere, "Sphere"}, {Hemisphere, "Hemisphere"}, {Box, "Box"}});
}

struct ParticleSettings {
    float duration = 5;  // [Units: s] [Limit: > 0] one cycle
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;       // [Units: s] before the first cycle
    MinMax startLifetime{5};    // [Units: s] [Limit: > 0]
    MinMax startSpeed{5};       // [Units: m/s]
    MinMax startSize{1};        // [Units: m] quad edge
    MinMax startRotation{0};    // [Units: deg] about the view axis
    MinMax angularVelocity{0};  // [Units: deg/s]
    Color startColor{1, 1, 1, 1};
    Color startColorAlt{1, 1, 1, 1};  // each particle's colour is picked between the two
    Vec3 gravity{0, 0, 0};            // [Units: m/s^2] world space
    float drag = 0;                   // [Units: 1/s] [Limit: >= 0] velocity lost per second
    SimulationSpace simulationSpace = SimulationSpace::Local;
    int maxParticles = 1000;     // [Limit: >= 0] emission stops at this many
    float rateOverTime = 10;     // [Units: particles/s]
    float rateOverDistance = 0;  // [Units: particles/m] of the system's movement
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Cone;
    float shapeAngle = 25;           // [Units: deg] [Range: 0..90] cone spread
    float shapeRadius = 1;           // [Units: m]
    Vec3 shapeBox{1, 1, 1};          // [Units: m]
    LifeCurve sizeOverLifetime;      // multiplies the start size
    LifeGradient colorOverLifetime;  // multiplies the start colour
    bool useUnscaledTime = false;
};

// One live particle. Position and velocity are in the simulation space;
// `size` and `color` are the current ones (curves applied).
struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    float age = 0;       // [Units: s]
    float lifetime = 1;  // [Units: s]
    float startSize = 1;
    float size = 1;
    float rotation = 0;         // [Units: deg]
    float angularVelocity = 0;  // [Units: deg/s]
    Color startColor{};
    Color color{};
};

// JSON forms of the settings' parts (see the scene example above).
void to_json(Json& j, const MinMax& m);
void from_json(const Json& j, MinMax& m);
void to_json(Json& j, const LifeCurve& c);
void from_json(const Json& j, LifeCurve& c);
void to_json(Json& j, const LifeGradient& g);
void from_json(const Json& j, LifeGradient& g);
void to_json(Json& j, const ParticleBurst& b);
void from_json(const Json& j, ParticleBurst& b);

class ParticleSystem : public Component {
  public:
    ParticleSystem();
    ~ParticleSystem() override;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The settings; changes apply to particles emitted from then on.
    ParticleSettings& settings() { return settings_; }
    const ParticleSettings& settings() const { return settings_; }

    // Starts playing (from the cycle's start when stopped; nothing when playing).
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their lives.
    void Stop(bool withChildren = true);
    // Removes every live particle at once.
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    // Emitting, or with live particles, here or (withChildren) in a child system.
    bool IsAlive(bool withChildren = true) const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return cycleTime_; }

    // The live particles, in the simulation space (see worldSpace()).
    const std::vector<Particle>& particles() const { return particles_; }
    bool worldSpace() const { return settings_.simulationSpace == SimulationSpace::World; }

    // Advances this system (not its children) by `deltaTime` seconds: ages and
    // moves the particles, removes the dead, emits what is due.
    void Simulate(float deltaTime);

  private:
    void EmitOne(float age, const Vec3& emitterPos, const Quat& emitterRot);
    float Rand01();
    float Pick(const MinMax& m);
    template <class F>
    void ForSystems(bool withChildren, F f);

    ParticleSettings settings_;
    std::vector<Particle> particles_;
    bool playing_ = false;
    bool emitting_ = false;
    float delayLeft_ = 0;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    float distanceCarry_ = 0;
    std::vector<int> burstsDone_;  // per burst: cycles fired in this cycle
    bool hasLastPos_ = false;
    Vec3 lastPos_{0};
    uint64_t rng_ = 0;
};

}  // namespace engine
