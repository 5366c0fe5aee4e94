/*
 * Runs the particle presets in a bare scene, without the effects manager, and checks their timing
 * by counting particles frame by frame. One-shot presets must be alive at one moment and dead by a
 * later one, while dust presets must emit only when their object moves. Each case builds its own
 * Runtime, so no particles or clock carry over to the next. The last test covers the conversion
 * between a preset and its name.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "game/effects/effect_presets.h"

using namespace engine;
using game::EffectPreset;

namespace {
// At this step 50 frames make one second.
constexpr float kDt = 0.02f;
}

TEST(EffectPresets, OneShotEffectsDieWithinTheirStatedTime) {
    struct Case {
        EffectPreset preset;
        float aliveAt, deadBy;  // [Units: s]
    };
    for (const Case c :
         {Case{EffectPreset::DoorHit, 0.5f, 1.2f}, Case{EffectPreset::WinBurst, 1.0f, 2.5f}}) {
        Runtime rt;
        LogCapture log;
        Scene* s = SceneManager::CreateScene("T");
        GameObject* fx = s->CreateObject(ToString(c.preset));
        game::ApplyEffectPreset(c.preset, *fx);
        auto* root = fx->GetComponent<ParticleSystem>();
        ASSERT_NE(root, nullptr);
        EXPECT_GE(fx->GetComponentsInChildren<ParticleSystem>().size(), 2u) << "child systems";
        rt.Run(static_cast<int>(c.aliveAt / kDt), kDt);
        EXPECT_TRUE(root->IsAlive()) << ToString(c.preset);
        // The cast drops any fraction, so one more frame is added to get past deadBy. DoorHit runs
        // 25 frames to 0.5 s, then 35 + 1 more, and is checked at 1.22 s.
        rt.Run(static_cast<int>((c.deadBy - c.aliveAt) / kDt) + 1, kDt);
        EXPECT_FALSE(root->IsAlive()) << ToString(c.preset);
        EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
    }
}

TEST(EffectPresets, DustTrailsOnlyWhileMoving) {
    for (EffectPreset p : {EffectPreset::RunDust, EffectPreset::MonsterDust}) {
        Runtime rt;
        Scene* s = SceneManager::CreateScene("T");
        GameObject* fx = s->CreateObject("Dust");
        game::ApplyEffectPreset(p, *fx);
        auto* ps = fx->GetComponent<ParticleSystem>();
        // One second at rest must give no particle at all, which rules out emission by time.
        rt.Run(50, kDt);
        EXPECT_EQ(ps->particleCount(), 0) << ToString(p);
        for (int i = 0; i < 25; ++i) {  // 8 m/s for half a second
            // Each frame moves the object 0.16 m, so the 25 frames cover 4 m.
            fx->transform().Translate({8 * kDt, 0, 0}, Space::World);
            rt.Step(kDt);
        }
        EXPECT_GT(ps->particleCount(), 5) << ToString(p);
        EXPECT_TRUE(ps->isPlaying());
    }
}

TEST(EffectPresets, NamesReadBackToTheirPreset) {
    for (EffectPreset p : {EffectPreset::RunDust, EffectPreset::MonsterDust, EffectPreset::DoorHit,
                           EffectPreset::WinBurst}) {
        EXPECT_EQ(engine::FromString<EffectPreset>(ToString(p)), p) << ToString(p);
    }
    // An unknown name gives an empty optional and not some default preset.
    EXPECT_FALSE(engine::FromString<EffectPreset>("Fireworks").has_value());
}
