/*
 * Checks the particle system by stepping a runtime at 50 frames a second and reading back particle
 * counts, the alive and playing states, and the particles themselves. Each test makes its Runtime
 * first, then a scene, then a system, mostly through AddSystem, which restarts it under the test's
 * settings. Expected values are worked out from rate, lifetime and step count, with tolerances for
 * births and ages that land a step early or late. The last test does no stepping and only loads
 * settings from JSON.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"

using namespace engine;

namespace {

// Fifty steps make one second. The step counts in the tests are chosen for this value, so changing
// it shifts the elapsed times the checks rely on.
constexpr float kDt = 0.02f;

// One burst of 30 particles that live 1.2 s; the system itself emits nothing else.
ParticleSettings Burst() {
    ParticleSettings s;
    s.duration = 0.5f;
    s.looping = false;
    s.rateOverTime = 0;
    s.startLifetime = 1.2f;
    s.startSpeed = 2;
    s.bursts.push_back({0, 30});
    return s;
}

// The component exists before its settings are assigned, so the system is emptied, stopped and
// played again to begin its cycle under them. Passing false keeps each call to this one system and
// leaves its children alone.
ParticleSystem* AddSystem(GameObject* o, const ParticleSettings& s) {
    auto* ps = o->AddComponent<ParticleSystem>();
    ps->settings() = s;
    ps->Clear(false);
    ps->Stop(false);
    ps->Play(false);
    return ps;
}

}  // namespace

TEST(ParticleSystem, AliveUntilTheLastParticleOfABurstDies) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    ParticleSystem* ps = AddSystem(s->CreateObject("Hit"), Burst());
    rt.Run(55, kDt);  // 1.1 s: the cycle is over, the particles are not
    // Emission ended at 0.5 s, but the burst lives until about 1.2 s. In between, the system still
    // counts as playing although it emits nothing.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_EQ(ps->particleCount(), 30);

    rt.Run(10, kDt);  // 1.3 s
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystem, ParentIsAliveWhileAChildIs) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* root = s->CreateObject("Hit");
    // With no burst and a rate of 0 the parent never has a particle of its own, so whatever keeps
    // it alive must come from the child.
    ParticleSettings quiet = Burst();
    quiet.bursts.clear();
    quiet.duration = 0.1f;
    ParticleSystem* parent = AddSystem(root, quiet);
    ParticleSystem* chips = AddSystem(root->CreateChild("Chips"), Burst());

    rt.Run(30, kDt);  // 0.6 s
    // Passing false asks about the parent alone; the default also counts the child, whose burst is
    // only halfway through its 1.2 s.
    EXPECT_FALSE(parent->IsAlive(false));
    EXPECT_TRUE(parent->IsAlive());
    rt.Run(35, kDt);  // 1.3 s
    EXPECT_FALSE(chips->IsAlive());
    EXPECT_FALSE(parent->IsAlive());

    parent->Play();  // with its children: the burst again
    rt.Step(kDt);
    EXPECT_EQ(chips->particleCount(), 30);
}

TEST(ParticleSystem, StopEndsEmittingAndLetsLiveParticlesFinish) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    ParticleSettings dust;
    dust.rateOverTime = 50;
    dust.startLifetime = 1;
    ParticleSystem* ps = AddSystem(s->CreateObject("Dust"), dust);
    // 50 particles a second for 1 s, each living 1 s, gives about 50 live ones; the bound of 45
    // leaves room for births and deaths at the edges.
    rt.Run(50, kDt);
    const int live = ps->particleCount();
    EXPECT_GE(live, 45);

    ps->Stop();
    // Unlike a cycle that runs out, an explicit Stop clears isPlaying at once, while IsAlive stays
    // true for the particles that remain.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->IsAlive());
    int last = live;
    for (int i = 0; i < 45; ++i) {  // 0.9 s: the youngest are still alive
        rt.Step(kDt);
        // Nothing is born after Stop, so the count may hold or fall but must not rise.
        EXPECT_LE(ps->particleCount(), last);
        last = ps->particleCount();
    }
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_TRUE(ps->IsAlive());
    // Now 1.1 s after Stop, longer than the 1 s lifetime, so even the youngest particle has died.
    rt.Run(10, kDt);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->IsAlive());
}

TEST(ParticleSystem, EmitsByTimeAndByDistanceMoved) {
    struct Case {
        const char* name;
        float perSecond, perMetre, metresPerFrame;
        int expected;  // after 100 frames (2 s)
    };
    // By time: 10 per second for 2 s is 20. By distance: 0.05 m a frame for 100 frames is 5 m, and
    // 2 per metre gives 10. A distance rate without movement emits nothing.
    for (const Case c : {Case{"time", 10, 0, 0, 20}, Case{"distance", 0, 2, 0.05f, 10},
                         Case{"standing still", 0, 2, 0, 0}}) {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("T");
        ParticleSettings st;
        st.rateOverTime = c.perSecond;
        st.rateOverDistance = c.perMetre;
        // Longer than the 2 s run, so no particle dies and the live count equals the number
        // emitted.
        st.startLifetime = 10;
        st.simulationSpace = SimulationSpace::World;
        GameObject* o = s->CreateObject("Emitter");
        ParticleSystem* ps = AddSystem(o, st);
        for (int i = 0; i < 100; ++i) {
            o->transform().Translate({c.metresPerFrame, 0, 0}, Space::World);
            rt.Step(kDt);
        }
        EXPECT_NEAR(ps->particleCount(), c.expected, 1) << c.name;
    }
}

TEST(ParticleSystem, WorldParticlesStayBehindAMovingSystemLocalOnesMoveWithIt) {
    for (SimulationSpace space : {SimulationSpace::World, SimulationSpace::Local}) {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("T");
        ParticleSettings st;
        st.simulationSpace = space;
        st.rateOverTime = 0;
        // Zero speed and zero radius keep the particle exactly where it was born, so any offset
        // seen later comes from the simulation space alone.
        st.startSpeed = 0;
        st.shapeRadius = 0;
        st.startLifetime = 5;
        st.bursts.push_back({0, 1});
        GameObject* o = s->CreateObject("Emitter");
        ParticleSystem* ps = AddSystem(o, st);
        rt.Step(kDt);
        o->transform().SetPosition({4, 0, 0});
        rt.Step(kDt);
        ASSERT_EQ(ps->particleCount(), 1);
        const Vec3 p = ps->particles()[0].position;
        // Positions are stored in the system's own space, so local ones go through the transform
        // before the comparison. The emitter moved from x = 0 to 4 after the birth: a world
        // particle stays at 0, a local one reads 4.
        const Vec3 world = ps->worldSpace() ? p : o->transform().TransformPoint(p);
        EXPECT_NEAR(world.x, space == SimulationSpace::World ? 0.0f : 4.0f, 1e-4f)
            << ToString(space);
    }
}

TEST(ParticleSystem, GravityDragAndLifeCurvesShapeEachParticle) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    ParticleSettings st;
    st.rateOverTime = 0;
    st.startSpeed = 0;
    st.shapeRadius = 0;
    st.startLifetime = 1;
    st.startSize = 0.4f;
    st.gravity = {0, -10, 0};
    // Curve keys run over the fraction of life, 0 at birth and 1 at death; here size and alpha
    // both fade to zero.
    st.sizeOverLifetime.keys = {{0, 1}, {1, 0}};
    st.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    st.simulationSpace = SimulationSpace::World;
    st.bursts.push_back({0, 1});
    ParticleSystem* ps = AddSystem(s->CreateObject("Drop"), st);
    rt.Run(25, kDt);  // 0.5 s of falling
    ASSERT_EQ(ps->particleCount(), 1);
    const Particle& p = ps->particles()[0];
    // After 0.5 s at -10 m/s² the speed is -5 and the drop 10 * 0.25 / 2 = 1.25 m. At half its
    // life the size is 0.4 * 0.5 = 0.2 and alpha is 0.5. Each tolerance is a little more than one
    // step's change, such as 0.2 m/s for the speed.
    EXPECT_NEAR(p.velocity.y, -5.0f, 0.25f);
    EXPECT_NEAR(p.position.y, -1.25f, 0.15f);
    EXPECT_NEAR(p.size, 0.2f, 0.01f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.03f);
}

TEST(ParticleSystem, SettingsLoadFromTheirSceneForm) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    auto* ps = s->CreateObject("Fx")->AddComponent<ParticleSystem>();
    const auto errors = LoadComponent(*ps, Json::parse(R"({
        "duration": 1, "looping": false, "startLifetime": [0.6, 1.2], "startSpeed": 3,
        "shape": "Hemisphere", "simulationSpace": "World",
        "bursts": [{"time": 0.1, "count": [20, 30], "cycles": 2, "interval": 0.2}],
        "colorOverLifetime": [[0, "#ffffffff"], [1, "#ffffff00"]]})"));
    // gtest evaluates the streamed message only when the check fails, so front() is not reached on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FLOAT_EQ(ps->settings().startLifetime.max, 1.2f);
    EXPECT_EQ(ps->settings().shape, EmitShape::Hemisphere);
    EXPECT_TRUE(ps->worldSpace());
    ASSERT_EQ(ps->settings().bursts.size(), 1u);
    EXPECT_EQ(ps->settings().bursts[0].cycles, 2);

    // An unknown enum name is reported as a single error that quotes the bad value, rather than
    // being dropped silently.
    const auto bad = LoadComponent(*ps, Json::parse(R"({"shape": "Donut"})"));
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_NE(bad[0].find("Donut"), std::string::npos);
}
