#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/particles/particle_presets.h"
#include "engine/particles/particle_system.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/serial/template_library.h"
#include "game/effects/effects_types.h"

TEST(EffectTemplates, TheCommittedEffectsAreTheEnginesPresets) {
    struct Case {
        const char* name;
        engine::ParticlePreset preset;
    };
    for (const Case c : {Case{"EffectHit", engine::ParticlePreset::DoorHit},
                         Case{"EffectFin", engine::ParticlePreset::WinBurst}}) {
        engine::Runtime rt;
        engine::Content::SetRoot(ZR_CONTENT_DIR);
        game::RegisterEffectsTypes();
        std::string error;
        engine::GameObject* tpl = engine::TemplateLibrary::Current().Load(c.name, &error);
        ASSERT_NE(tpl, nullptr) << error;
        ASSERT_NE(tpl->GetComponent<engine::ParticleSystem>(), nullptr) << c.name;

        engine::GameObject preset(c.name);
        engine::ApplyParticlePreset(c.preset, preset);
        std::string committed, made;
        ASSERT_TRUE(engine::serial::SaveTemplateText(*tpl, committed));
        ASSERT_TRUE(engine::serial::SaveTemplateText(preset, made));
        EXPECT_EQ(committed, made) << c.name << " differs from the preset " << ToString(c.preset);
    }
}
