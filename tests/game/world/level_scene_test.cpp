// The committed level scenes load and set themselves up: every room registers
// with the controller, every wall with its room, the key and coins are found
// and the exit door locks.

#include <gtest/gtest.h>

#include "engine/serial/scene_file.h"
#include "game/camera/game_camera.h"
#include "game/characters/zorelle.h"
#include "game/ui/game_ui.h"
#include "game/world/coin.h"
#include "game/world/finish_door.h"
#include "game/world/key.h"
#include "game/world/labyrinth.h"
#include "game/world/wall.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

class CommittedLevel : public World, public testing::WithParamInterface<const char*> {};

TEST_P(CommittedLevel, LoadsAndRegistersItsRoomsWallsKeyAndCoins) {
    engine::serial::InstallContentScenes();
    auto loaded = engine::SceneManager::LoadScene(GetParam());
    ASSERT_TRUE(loaded) << loaded.error;
    Step(2);
    game::GameScript* controller = game::GameScript::Instance.Get();
    ASSERT_NE(controller, level);
    auto* labyrinth = engine::FindObjectOfType<game::Labyrinth>();
    ASSERT_TRUE(labyrinth);
    const size_t rooms = static_cast<size_t>(labyrinth->width * labyrinth->Height);
    ASSERT_EQ(controller->Rooms.size(), rooms);
    ASSERT_EQ(labyrinth->Rooms.size(), rooms);
    for (size_t i = 0; i < rooms; ++i) {
        EXPECT_EQ(controller->Rooms[i], labyrinth->Rooms[i]);
        EXPECT_EQ(controller->Rooms[i]->Walls().size(), 4u) << controller->Rooms[i]->name();
    }
    EXPECT_TRUE(controller->UI);
    // The authored companion reference finds the level's Zorelle.
    ASSERT_TRUE(controller->zorelle);
    EXPECT_EQ(game::Zorelle::OfLevel(), controller->zorelle.Get());
    EXPECT_TRUE(controller->gameCamera);
    EXPECT_TRUE(controller->key);
    EXPECT_GE(controller->AllCoinsInLevel, 5);
    auto* exit = engine::FindObjectOfType<game::FinishDoor>();
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->isLockDoor);
}

INSTANTIATE_TEST_SUITE_P(Levels, CommittedLevel,
                         testing::Values("Level_1", "Level_2", "Level_3", "Level_4", "Level_5"));

}  // namespace
}  // namespace worldtest
