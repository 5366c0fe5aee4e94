/*
 * Checks the mesh that a particle renderer builds from its system, and that a copied effect starts
 * afresh. The first test pins three motionless particles to the origin, moves the emitter away and
 * reads the quads back from the mesh. The second lets a two-part effect burn out, instantiates it
 * and expects the copy to burst by itself into a mesh of its own. Both need steps of the runtime
 * before there is anything to look at.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/particles/particle_system_renderer.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;

// A one-shot effect of two parts, each a system with its renderer: a burst on
// the object and a heavier burst on a child, all gone within a second.
void MakeOneShotEffect(GameObject& o) {
    ParticleSettings cloud;
    cloud.duration = 0.5f;
    cloud.looping = false;
    cloud.simulationSpace = SimulationSpace::World;
    cloud.rateOverTime = 0;
    cloud.bursts.push_back({0, {20, 25}});
    cloud.startLifetime = {0.5f, 0.8f};
    cloud.startSpeed = {1, 3};
    // Copied once the cloud is complete, so the chips share its lifetime, speed and world space
    // and differ only in burst and gravity.
    ParticleSettings chips = cloud;
    chips.bursts = {{0, {10, 15}}};
    chips.gravity = {0, -14, 0};
    // The child is created once, while the list is built, before either part gets its components.
    for (GameObject* part : {&o, o.CreateChild("Chips")}) {
        auto* ps = part->AddComponent<ParticleSystem>();
        // The settings are swapped between a stop and a play, so the burst at time 0 belongs to
        // the new run.
        ps->Stop(false);
        ps->Clear(false);
        ps->settings() = part == &o ? cloud : chips;
        ps->Play(false);
        part->AddComponent<ParticleSystemRenderer>();
    }
}

}  // namespace

TEST(ParticleSystemRenderer, DrawsOneQuadAroundEachParticle) {
    Runtime rt;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* fx = s->CreateObject("Fx");
    auto* ps = fx->AddComponent<ParticleSystem>();
    ParticleSettings st;
    st.simulationSpace = SimulationSpace::World;
    st.rateOverTime = 0;
    // With no speed and no shape radius, all three particles stay at the world origin, where the
    // emitter stands at first.
    st.startSpeed = 0;
    st.shapeRadius = 0;
    st.startSize = 0.5f;
    st.startLifetime = 5;
    st.bursts.push_back({0, 3});
    ps->settings() = st;
    ps->Stop();
    ps->Play();
    auto* pr = fx->AddComponent<ParticleSystemRenderer>();
    rt.Step(kDt);
    fx->transform().SetPosition({5, 1, 2});  // the quads stay where the particles were born
    rt.Step(kDt);

    const Mesh& m = *pr->mesh();
    // Fatal on failure, because the loop below indexes all twelve vertices.
    ASSERT_EQ(m.vertexCount(), 3 * 4);
    EXPECT_EQ(m.indexCount(), 3 * 6);
    // Vertices are in the object's space: with the object at (5, 1, 2) a quad's centre is at (-5,
    // -1, -2), which this matrix takes back to the origin.
    const Mat4& toWorld = fx->transform().localToWorldMatrix();
    for (int q = 0; q < 3; ++q) {
        Vec3 centre(0);
        for (int k = 0; k < 4; ++k) centre += m.vertices()[static_cast<size_t>(q * 4 + k)].position;
        const Vec3 world = Vec3(toWorld * Vec4(centre / 4.0f, 1));
        EXPECT_NEAR(glm::length(world), 0.0f, 1e-4f);
        const Vec3 edge = m.vertices()[static_cast<size_t>(q * 4 + 1)].position -
                          m.vertices()[static_cast<size_t>(q * 4)].position;
        EXPECT_NEAR(glm::length(edge), 0.5f, 1e-4f);
    }
}

TEST(ParticleSystemRenderer, CopyOfAnEffectPlaysByItself) {
    Runtime rt;
    LogCapture log;
    Scene* s = SceneManager::CreateScene("T");
    GameObject* original = s->CreateObject("Hit");
    MakeOneShotEffect(*original);
    // 1.6 s, twice the longest particle lifetime of 0.8 s.
    rt.Run(80, kDt);  // the original has played out
    ASSERT_FALSE(original->GetComponent<ParticleSystem>()->IsAlive());

    GameObject* copy = Instantiate(*original, Vec3(3, 2, 0), Quat(1, 0, 0, 0));
    rt.Step(kDt);
    auto* ps = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_GT(ps->particleCount(), 0);
    EXPECT_EQ(copy->GetComponentsInChildren<ParticleSystem>().size(), 2u) << "the child part too";
    EXPECT_GT(copy->GetComponent<ParticleSystemRenderer>()->mesh()->vertexCount(), 0);
    // A shared mesh would let one effect overwrite what the other draws.
    EXPECT_NE(copy->GetComponent<ParticleSystemRenderer>()->mesh(),
              original->GetComponent<ParticleSystemRenderer>()->mesh());
    EXPECT_EQ(log.Count(LogLevel::Error) + log.Count(LogLevel::Warning), 0);
}
