/*
 * Simulates a particle emitter: its life curves, the JSON forms of its settings, and the component
 * itself. Play arms the emission state, and Simulate, called once a frame by the service, ages and
 * moves the live particles, then works out how many to add and passes each to EmitOne. Stepping
 * before emitting matters, because new particles already start with the age they reached within
 * the frame. Particles keep moving after Stop, since only emission depends on that state.
 */
#include "engine/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/particles/internal/particle_service.h"
#include "engine/particles/particle_types.h"

namespace engine {

// ---------------- curves ----------------

float LifeCurve::Evaluate(float life) const {
    // No keys gives 1, which leaves the start size unchanged when multiplied.
    if (keys.empty()) return 1;
    if (life <= keys.front().first) return keys.front().second;
    if (life >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Finds the first key after life and blends from the one before. With keys (0, 0) and
        // (0.5, 1), life 0.25 gives f = 0.5 and so 0.5. Between the end keys, two keys at the same
        // time make a step, the later one winning at that exact time.
        if (life < keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            const float f = t1 > t0 ? (life - t0) / (t1 - t0) : 1.0f;
            return v0 + (v1 - v0) * f;
        }
    }
    return keys.back().second;
}

Color LifeGradient::Evaluate(float life) const {
    // Without keys the default Color is returned; Simulate skips an empty gradient, while EmitOne
    // evaluates it.
    if (keys.empty()) return {};
    if (life <= keys.front().first) return keys.front().second;
    if (life >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (life < keys[i].first) {
            const auto& [t0, c0] = keys[i - 1];
            const auto& [t1, c1] = keys[i];
            return Color::Lerp(c0, c1, t1 > t0 ? (life - t0) / (t1 - t0) : 1.0f);
        }
    }
    return keys.back().second;
}

// ---------------- JSON forms ----------------

void to_json(Json& j, const MinMax& m) {
    // A range with equal ends is saved as a plain number, which from_json reads back as the same
    // range.
    j = m.min == m.max ? Json(m.min) : Json::array({m.min, m.max});
}
void from_json(const Json& j, MinMax& m) {
    if (j.is_number()) {
        m = MinMax(j.get<float>());
        return;
    }
    if (!j.is_array() || j.size() != 2) throw std::runtime_error("expected a number or [min, max]");
    m = MinMax(j[0].get<float>(), j[1].get<float>());
}
void to_json(Json& j, const LifeCurve& c) {
    j = Json::array();
    for (auto& [t, v] : c.keys) j.push_back(Json::array({t, v}));
}
void from_json(const Json& j, LifeCurve& c) {
    c.keys.clear();
    for (const Json& k : j) {
        if (!k.is_array() || k.size() != 2)
            throw std::runtime_error("expected [[life, value] ...]");
        c.keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    }
    // Evaluate needs keys in rising order. The stable sort keeps keys with equal times in their
    // written order, which decides the direction of a step.
    std::stable_sort(c.keys.begin(), c.keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}
void to_json(Json& j, const LifeGradient& g) {
    j = Json::array();
    for (auto& [t, c] : g.keys) j.push_back(Json::array({t, Json(c)}));
}
void from_json(const Json& j, LifeGradient& g) {
    g.keys.clear();
    for (const Json& k : j) {
        if (!k.is_array() || k.size() != 2)
            throw std::runtime_error("expected [[life, colour] ...]");
        g.keys.emplace_back(k[0].get<float>(), k[1].get<Color>());
    }
    std::stable_sort(g.keys.begin(), g.keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}
void to_json(Json& j, const ParticleBurst& b) {
    j = Json{{"time", b.time}, {"count", b.count}, {"cycles", b.cycles}, {"interval", b.interval}};
}
void from_json(const Json& j, ParticleBurst& b) {
    // Starts from the defaults, so fields absent from the JSON don't keep values from an earlier
    // load.
    b = ParticleBurst{};
    b.time = j.value("time", 0.0f);
    if (j.contains("count")) b.count = j["count"].get<MinMax>();
    // At least one cycle, so a loaded burst can't have a count of firings that disables it.
    b.cycles = std::max(1, j.value("cycles", 1));
    b.interval = j.value("interval", b.interval);
}

namespace {

constexpr float kTwoPi = 6.28318530718f;

}  // namespace

// ---------------- the component ----------------

ParticleSystem::ParticleSystem() {
    RegisterParticleTypes();
}
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::Reflect(Reflector& r) {
    ParticleSettings& s = settings_;
    r.Field("duration", s.duration);
    r.Field("looping", s.looping);
    r.Field("playOnAwake", s.playOnAwake);
    r.Field("startDelay", s.startDelay);
    r.Field("startLifetime", s.startLifetime);
    r.Field("startSpeed", s.startSpeed);
    r.Field("startSize", s.startSize);
    r.Field("startRotation", s.startRotation);
    r.Field("angularVelocity", s.angularVelocity);
    r.Field("startColor", s.startColor);
    r.Field("startColorAlt", s.startColorAlt);
    r.Field("gravity", s.gravity);
    r.Field("drag", s.drag);
    r.Field("simulationSpace", s.simulationSpace);
    r.Field("maxParticles", s.maxParticles);
    r.Field("rateOverTime", s.rateOverTime);
    r.Field("rateOverDistance", s.rateOverDistance);
    r.Field("bursts", s.bursts);
    r.Field("shape", s.shape);
    r.Field("shapeAngle", s.shapeAngle);
    r.Field("shapeRadius", s.shapeRadius);
    r.Field("shapeBox", s.shapeBox);
    r.Field("sizeOverLifetime", s.sizeOverLifetime);
    r.Field("colorOverLifetime", s.colorOverLifetime);
    r.Field("useUnscaledTime", s.useUnscaledTime);
    if (r.mode() == Reflector::Mode::Load) {
        // Written as a negation so that NaN is caught too. Simulate uses duration as the divisor
        // of fmod, so it must be above zero.
        if (!(s.duration > 0)) s.duration = 0.01f;
        s.maxParticles = std::max(0, s.maxParticles);
        s.drag = std::max(0.0f, s.drag);
        s.shapeAngle = std::clamp(s.shapeAngle, 0.0f, 90.0f);
    }
}

void ParticleSystem::OnEnable() {
    if (auto* s = ParticleService::Get()) s->Add(this);
    // A system that was still playing when disabled carries on where it was instead of starting
    // over. Children are left out because each one's own OnEnable makes this choice.
    if (settings_.playOnAwake && !playing_) Play(false);
}

void ParticleSystem::OnDisable() {
    // Find rather than Get, so that disabling never creates a service just to leave it.
    if (auto* s = ParticleService::Find()) s->Remove(this);
}

template <class F>
void ParticleSystem::ForSystems(bool withChildren, F f) {
    f(*this);
    if (!withChildren) return;
    // The search may return this system as well; the check keeps f from running on it twice.
    for (ParticleSystem* c : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (c != this) f(*c);
}

void ParticleSystem::Play(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& s) {
        // Does nothing while playing, which includes the time after a finished cycle when the last
        // particles are still alive. To restart earlier, call Stop first; live particles stay
        // either way.
        if (s.playing_) return;
        s.playing_ = s.emitting_ = true;
        s.cycleTime_ = 0;
        s.delayLeft_ = std::max(0.0f, s.settings_.startDelay);
        s.emitCarry_ = s.distanceCarry_ = 0;
        s.burstsDone_.assign(s.settings_.bursts.size(), 0);
        // Forgets the old position, so moving the emitter between plays doesn't emit a trail along
        // that gap.
        s.hasLastPos_ = false;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& s) { s.playing_ = s.emitting_ = false; });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSystems(withChildren, [](ParticleSystem& s) { s.particles_.clear(); });
}

bool ParticleSystem::isEmitting() const {
    return emitting_;
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (playing_ || !particles_.empty()) return true;
    if (!withChildren) return false;
    for (ParticleSystem* c : gameObject()->GetComponentsInChildren<ParticleSystem>())
        if (c != this && (c->playing_ || !c->particles_.empty())) return true;
    return false;
}

void ParticleSystem::Emit(int count) {
    const Vec3 pos = transform().position();
    const Quat rot = transform().rotation();
    // Works whether or not the system is playing; particles above maxParticles are dropped by
    // EmitOne.
    for (int i = 0; i < count; ++i) EmitOne(0, pos, rot);
}

float ParticleSystem::Rand01() {
    // Zero means not seeded yet. The low bit is forced on because xorshift would stay at zero
    // forever.
    if (rng_ == 0) rng_ = Random::Engine()() | 1u;
    // xorshift64*: cheap, and seeded from the game's seeded source so runs repeat.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    const uint64_t v = rng_ * 0x2545F4914F6CDD1Dull;
    // Keeps the top 24 bits, which a float holds exactly, and scales by 2^-24. The result is at
    // least 0 and below 1; 8388608, for example, gives 0.5.
    return static_cast<float>(v >> 40) * (1.0f / 16777216.0f);
}

float ParticleSystem::Pick(const MinMax& m) {
    // Equal ends draw no random number, so turning a constant into a range shifts the later draws
    // of this system.
    return m.min == m.max ? m.min : m.min + (m.max - m.min) * Rand01();
}

void ParticleSystem::EmitOne(float age, const Vec3& emitterPos, const Quat& emitterRot) {
    const ParticleSettings& s = settings_;
    if (static_cast<int>(particles_.size()) >= s.maxParticles) return;
    // Shapes work in the emitter's own frame with +Y as the forward direction, which Box keeps for
    // all its particles.
    Vec3 pos(0), dir(0, 1, 0);
    switch (s.shape) {
        case EmitShape::Cone: {
            const float a = kTwoPi * Rand01();
            const float u = Rand01();
            // The square root spreads points evenly over the disc's area: u = 0.25 lands at half
            // the radius, which encloses a quarter of the area.
            const float r = s.shapeRadius * std::sqrt(u);
            const Vec3 radial(std::cos(a), 0, std::sin(a));
            pos = radial * r;
            const float maxTilt = glm::radians(s.shapeAngle);
            if (s.shapeRadius > 1e-4f) {
                // Spread grows toward the rim, as from the apex of a cone below the disc.
                const float tilt = maxTilt * (r / s.shapeRadius);
                // Stays unit length, since radial is a unit vector at right angles to Y.
                dir = Vec3(0, std::cos(tilt), 0) + radial * std::sin(tilt);
            } else {
                // With almost no radius, the ratio above would divide by about zero. Instead the
                // cosine is drawn evenly between cos(maxTilt) and 1, which covers the spherical
                // cap evenly.
                const float cosT = 1 - Rand01() * (1 - std::cos(maxTilt));
                const float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
                dir = Vec3(0, cosT, 0) + radial * sinT;
            }
            break;
        }
        case EmitShape::Sphere:
        case EmitShape::Hemisphere: {
            // An even height plus an even angle covers the sphere's surface evenly, without
            // crowding at the poles.
            const float z = 2 * Rand01() - 1;
            const float a = kTwoPi * Rand01();
            const float rr = std::sqrt(std::max(0.0f, 1 - z * z));
            dir = Vec3(rr * std::cos(a), z, rr * std::sin(a));
            if (s.shape == EmitShape::Hemisphere) dir.y = std::abs(dir.y);
            // The cube root fills the volume evenly: a draw of 0.125 gives half the radius.
            pos = dir * (s.shapeRadius * std::cbrt(Rand01()));
            break;
        }
        case EmitShape::Box:
            // shapeBox holds full side lengths, so a side of 2 spans -1 to 1.
            pos = Vec3(Rand01() - 0.5f, Rand01() - 0.5f, Rand01() - 0.5f) * s.shapeBox;
            break;
    }
    Particle p;
    const float speed = Pick(s.startSpeed);
    // World particles are placed once and don't follow the emitter afterwards. Local ones stay in
    // its frame, so emitterPos and emitterRot go unused.
    if (s.simulationSpace == SimulationSpace::World) {
        p.position = emitterPos + emitterRot * pos;
        p.velocity = emitterRot * dir * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    // Catches up on the part of the frame since birth, in a straight line without gravity or drag.
    p.position += p.velocity * age;
    p.age = age;
    // The floor keeps the division by lifetime, here and in Simulate, away from zero.
    p.lifetime = std::max(Pick(s.startLifetime), 1e-4f);
    p.startSize = Pick(s.startSize);
    p.rotation = Pick(s.startRotation);
    p.angularVelocity = Pick(s.angularVelocity);
    p.startColor = Color::Lerp(s.startColor, s.startColorAlt, Rand01());
    // A particle born older than its lifetime is clamped to the curve's end; the next Simulate
    // removes it.
    const float life = std::min(p.age / p.lifetime, 1.0f);
    p.size = p.startSize * s.sizeOverLifetime.Evaluate(life);
    const Color c = s.colorOverLifetime.Evaluate(life);
    p.color = {p.startColor.r * c.r, p.startColor.g * c.g, p.startColor.b * c.b,
               p.startColor.a * c.a};
    particles_.push_back(p);
}

void ParticleSystem::Simulate(float deltaTime) {
    const float dt = std::max(deltaTime, 0.0f);
    const ParticleSettings& s = settings_;
    const Transform& tr = transform();

    // Age and move the live particles; the dead leave by swapping with the last.
    Vec3 g = s.gravity;
    // Gravity is given in world axes, so it is turned into the emitter's frame where local
    // particles move.
    if (s.simulationSpace == SimulationSpace::Local && !particles_.empty())
        g = glm::inverse(tr.rotation()) * g;
    // Exponential decay makes drag independent of frame rate: two steps of dt / 2 keep the same
    // share as one of dt.
    const float keep = s.drag > 0 ? std::exp(-s.drag * dt) : 1.0f;
    const Vec3 dv = g * dt;
    // Without keys, the size and colour set at birth simply stay.
    const bool sizeCurve = !s.sizeOverLifetime.keys.empty();
    const bool colorCurve = !s.colorOverLifetime.keys.empty();
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            // i isn't advanced, so the particle just moved into this slot is stepped too. Particle
            // order is therefore not kept.
            continue;
        }
        // Velocity changes before position, so this step's gravity already affects the move.
        p.velocity = p.velocity * keep + dv;
        p.position += p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        if (sizeCurve || colorCurve) {
            const float life = p.age / p.lifetime;
            if (sizeCurve) p.size = p.startSize * s.sizeOverLifetime.Evaluate(life);
            if (colorCurve) {
                const Color c = s.colorOverLifetime.Evaluate(life);
                p.color = {p.startColor.r * c.r, p.startColor.g * c.g, p.startColor.b * c.b,
                           p.startColor.a * c.a};
            }
        }
        ++i;
    }

    const Vec3 pos = tr.position();
    if (emitting_) {
        const Quat rot = tr.rotation();
        const Vec3 from = hasLastPos_ ? lastPos_ : pos;
        float run = dt;
        if (delayLeft_ > 0) {
            delayLeft_ -= dt;
            // Only time left after the delay emits: with 0.1 s of delay remaining and dt = 0.25,
            // run is 0.15.
            run = delayLeft_ < 0 ? -delayLeft_ : 0.0f;
            if (delayLeft_ < 0) delayLeft_ = 0;
        }
        if (run > 0) {
            // Emission stops at the cycle's end, so a burst timed after duration never fires.
            const float t0 = cycleTime_, t1 = std::min(t0 + run, s.duration);
            const float span = t1 - t0;
            // Continuous emission, spread over the frame and along the path moved.
            float want = s.rateOverTime * span + emitCarry_;
            // The fraction is carried over: rate 10 over 0.25 s wants 2.5, emits 2 and keeps 0.5,
            // and the next such frame emits 3. Without the carry, low rates at short frames would
            // emit nothing.
            int n = static_cast<int>(want);
            emitCarry_ = want - static_cast<float>(n);
            // Needs a known previous position; the first step after Play has none.
            if (s.rateOverDistance > 0 && hasLastPos_) {
                const float d = s.rateOverDistance * glm::length(pos - from) + distanceCarry_;
                const int m = static_cast<int>(d);
                distanceCarry_ = d - static_cast<float>(m);
                n += m;
            }
            for (int k = 0; k < n; ++k) {
                // Spreads births evenly, the last one at the current position with age 0. With n =
                // 4 and span 0.2, the first has f = 0.25, so it starts a quarter along the path
                // with age 0.15.
                const float f = static_cast<float>(k + 1) / static_cast<float>(n);
                EmitOne((1 - f) * span, from + (pos - from) * f, rot);
            }
            for (size_t b = 0; b < s.bursts.size(); ++b) {
                const ParticleBurst& burst = s.bursts[b];
                // Keeps the counters matched to the burst list if its size changed since Play; all
                // bursts then count as not fired.
                if (burstsDone_.size() != s.bursts.size()) burstsDone_.assign(s.bursts.size(), 0);
                // Loops so that a long frame fires each cycle that came due. Time 0.5, interval
                // 0.1 and 3 cycles fire at 0.5, 0.6 and 0.7.
                while (burstsDone_[b] < burst.cycles) {
                    const float bt =
                        burst.time + static_cast<float>(burstsDone_[b]) * burst.interval;
                    if (bt > t1) break;
                    ++burstsDone_[b];
                    const int count = static_cast<int>(std::lround(Pick(burst.count)));
                    // Aged from the moment it was due, but by no more than this frame's span: due
                    // at 0.5 in a step from 0.4 to 0.6 gives age 0.1.
                    for (int k = 0; k < count; ++k) EmitOne(t1 - std::max(bt, t0), pos, rot);
                }
            }
            // Uses the unclamped time so a loop keeps its overshoot: duration 1, t0 = 0.9 and run
            // = 0.25 continue at 0.15.
            cycleTime_ = t0 + run;
            if (cycleTime_ >= s.duration) {
                if (s.looping) {
                    cycleTime_ = std::fmod(cycleTime_, s.duration);
                    std::fill(burstsDone_.begin(), burstsDone_.end(), 0);
                } else {
                    cycleTime_ = s.duration;
                    emitting_ = false;
                }
            }
        }
    }
    // A finished one-shot counts as playing until its last particle dies; only then can Play start
    // it again.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
    // Recorded during the start delay too, so distance moved in earlier waiting frames isn't
    // emitted later.
    lastPos_ = pos;
    hasLastPos_ = true;
}

}  // namespace engine
