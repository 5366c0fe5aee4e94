/*
 * Checks the effects as they are stored in the content folder, in two ways. First each stored
 * template is compared with the preset built in code, by saving both to text. Then the shell is
 * booted over a small level, effects are raised through EffectsManager, and their copies are
 * followed in the level scene until they are switched off.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../common/shell_content_fixture.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/particles/particle_system.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/serial/template_library.h"
#include "game/effects/effect_presets.h"
#include "game/effects/effects_manager.h"
#include "game/effects/effects_types.h"
#include "game/save/sdata.h"
#include "game/shell/scene_loader.h"

TEST(EffectTemplates, TheCommittedEffectsAreTheGamesPresets) {
    struct Case {
        const char* name;
        game::EffectPreset preset;
    };
    // Each pass gets a fresh Runtime, then the content root and the effect types, all before Load
    // needs them.
    for (const Case c : {Case{"EffectHit", game::EffectPreset::DoorHit},
                         Case{"EffectFin", game::EffectPreset::WinBurst}}) {
        engine::Runtime rt;
        engine::Content::SetRoot(ZR_CONTENT_DIR);
        game::RegisterEffectsTypes();
        std::string error;
        engine::GameObject* tpl = engine::TemplateLibrary::Current().Load(c.name, &error);
        ASSERT_NE(tpl, nullptr) << error;
        ASSERT_NE(tpl->GetComponent<engine::ParticleSystem>(), nullptr) << c.name;

        // The object takes the template's name, so the name cannot make the two texts differ. It
        // is declared after the Runtime and is therefore destroyed before it.
        engine::GameObject preset(c.name);
        game::ApplyEffectPreset(c.preset, preset);
        std::string committed, made;
        // Comparing the saved text covers every field the serializer writes, so changing a preset
        // in code without saving its template again fails here.
        ASSERT_TRUE(engine::serial::SaveTemplateText(*tpl, committed));
        ASSERT_TRUE(engine::serial::SaveTemplateText(preset, made));
        EXPECT_EQ(committed, made) << c.name << " differs from the preset " << ToString(c.preset);
    }
}

namespace {

// The content's shell over a stand-in Level_1 that holds only the level's interface.
struct EffectsContent : shell_test::ShellContent {
    void SetUp() override {
        // The root has to be set before Boot, which installs the content's scenes.
        engine::Content::SetRoot(ZR_CONTENT_DIR);
        Boot("effects_content_level.json",
             R"({"objects": [{"name": "HUD", "template": "GameUI"}]})");
    }
};

}  // namespace

TEST_F(EffectsContent, TheShellPlaysTheDoorHitAndTheExitBurstInTheLevel) {
    ASSERT_TRUE(engine::SceneManager::LoadScene("Shell"));
    rt->Run(3, kDt);
    engine::Scene* levelScene = engine::SceneManager::GetSceneByName("Level_1");
    ASSERT_NE(levelScene, nullptr);
    // Copies are looked for in Level_1 below, so it must already be the active scene when the
    // effects are raised.
    ASSERT_EQ(engine::SceneManager::GetActiveScene(), levelScene);

    game::EffectsManager::RaisePlay(game::EffectsManager::EffectType::Hit, {2, 2, 3});
    game::EffectsManager::RaisePlay(game::EffectsManager::EffectType::FinEffect, {0, 0, 8});
    std::vector<engine::GameObject*> copies;
    for (engine::GameObject* o : levelScene->GetRootGameObjects())
        if (o->name() == "EffectHit" || o->name() == "EffectFin") copies.push_back(o);
    ASSERT_EQ(copies.size(), 2u) << "one copy each, in the level, released with it";
    // 0.2 s is enough for both effects to have emitted and too short for them to have been
    // switched off.
    rt->Run(10, kDt);
    for (engine::GameObject* o : copies)
        EXPECT_GT(o->GetComponent<engine::ParticleSystem>()->particleCount(), 0) << o->name();
    rt->Run(140, kDt);  // 3 s: both have died and been checked
    // The raw pointers are still usable here because finished copies are deactivated and not
    // destroyed.
    for (engine::GameObject* o : copies) EXPECT_FALSE(o->activeSelf()) << o->name();
    EXPECT_EQ(Errors(), "");
}
