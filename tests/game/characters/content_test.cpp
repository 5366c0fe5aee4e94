/*
 * Loads the authored character content by name and checks it against what the behaviours ask of
 * it. CharacterWorld supplies the scene, the floor and the log capture, while the map,
 * controllers, skins and templates are looked up under names other than the fixture's own T_ and
 * Test entries. One test follows the state map in both directions; the other instantiates player
 * and companion, runs a few frames and inspects what they wear. Both finish on the log, because a
 * failed lookup may be covered by a fallback.
 */
#include <gtest/gtest.h>

#include "engine/anim/skeleton.h"
#include "engine/anim/spring_bone.h"
#include "tests/game/characters/character_world.h"

using namespace chartest;
using engine::LogLevel;
using game::StickmanState;

namespace {

using CharacterContent = CharacterWorld;

TEST_F(CharacterContent, TheAnimationMapNamesEveryStateTheBehavioursSetIdleFirst) {
    auto* data = engine::AssetLibrary::Current().Load<game::AnimData>("StickmanAnimData");
    ASSERT_TRUE(data);
    ASSERT_FALSE(data->animStates.empty());
    // A state the map lacks plays the first entry, so the entry in front decides how a figure
    // falls back.
    EXPECT_EQ(data->animStates.front().State, StickmanState::Idle);
    auto controller = engine::AnimationLibrary::FindController("Stickman");
    ASSERT_TRUE(controller);
    for (StickmanState s : {StickmanState::Idle, StickmanState::Walk, StickmanState::Run,
                            StickmanState::Attack, StickmanState::Dance, StickmanState::Scream,
                            StickmanState::Leg, StickmanState::Hit_Door}) {
        SCOPED_TRACE(game::ToString(s));
        const std::string anim = data->GetAnimName(s);
        EXPECT_GE(controller->FindState(anim), 0) << anim;
        // The way back must give the same state, which fails as soon as two of these states share
        // an animation name.
        EXPECT_EQ(data->GetAnimState(anim), s);
    }
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(CharacterContent, TheAuthoredPlayerAndZorelleWearTheirRigsAndFollow) {
    auto* skins = engine::AssetLibrary::Current().Load<game::SkinStorage>("SkinStorage");
    ASSERT_TRUE(skins);
    ASSERT_FALSE(skins->skinsData.empty());
    // Replaces the fixture's list, whose code-made skins have no Skeleton. This has to come before
    // the first frame, because that is when the player is dressed.
    game::MainScript::Instance->skinStorage = skins;
    engine::SceneManager::SetActiveScene(scene);

    GameObject* player = engine::TemplateLibrary::Current().Instantiate("Player");
    GameObject* zorelle = engine::TemplateLibrary::Current().Instantiate("Zorelle");
    ASSERT_TRUE(player && zorelle);
    player->transform().SetPosition({8, 0, 0});
    player->GetComponent<engine::RigidBody>()->SetIsKinematic(true);
    Steps(3);

    auto* p = player->GetComponent<game::Player>();
    ASSERT_TRUE(p->skin && p->animator);
    EXPECT_EQ(p->skin->gameObject()->parent(), player);
    ASSERT_TRUE(p->animator->controller());
    EXPECT_EQ(p->animator->controller()->name, "Player");
    EXPECT_GE(p->animator->controller()->FindParameter("MoveSpeed"), 0);
    EXPECT_GT(p->skin->gameObject()->GetComponent<engine::Skeleton>()->boneCount(), 10);

    auto* z = zorelle->GetComponent<game::Zorelle>();
    game::Stickmen* rig = z->GetStickmen();
    ASSERT_TRUE(rig && rig->animator);
    EXPECT_GT(rig->gameObject()->GetComponent<engine::Skeleton>()->boneCount(), 10);
    ASSERT_TRUE(z->dynamicBone);
    EXPECT_FALSE(z->dynamicBone->enabled());
    EXPECT_TRUE(z->camPos);
    ASSERT_EQ(z->runEff.size(), 1u);
    // The player stands 8 m from the origin: beyond her 3 m stop but within the 10 m walking
    // limit, so a companion starting near the origin walks.
    EXPECT_EQ(rig->State(), StickmanState::Walk);
    EXPECT_EQ(rig->animator->GetCurrentStateName(), "Walk");
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

}  // namespace
