/*
 * Tests the level controller: star rating, level number, room lists and closest-room search, music
 * choice, both endings and the filling of its references. Most tests build objects in the
 * fixture's scene, step once so that coins and rooms are registered, and then call the controller
 * directly. Sounds, finish events and log lines are observed through temporary listeners and
 * captures. Several tests add a second scene, because the controller must work with the objects of
 * its own scene and not with whatever a static instance or a global search would give.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/audio/sound_manager.h"
#include "game/characters/monster_room.h"
#include "game/characters/player.h"
#include "game/characters/zorelle.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/ui/game_ui.h"
#include "game/world/coin.h"
#include "game/world/labyrinth.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

struct StarCase {
    int coins;
    int collected;
    int stars;
};

class Stars : public World, public testing::WithParamInterface<StarCase> {};

// The controller compares the coins counted at the start with those still active, so collecting is
// imitated by deactivating. In the table a share of 0.4 still gives one star, 0.45 to 0.6 give
// two, and 0.7 or more gives three.
TEST_P(Stars, FollowTheShareOfCoinsCollectedAt32BitThresholds) {
    const StarCase c = GetParam();
    for (int i = 0; i < c.coins; ++i) scene->CreateObject("Coin")->AddComponent<game::Coin>();
    Step();
    // The total is taken while all coins are active; deactivating some before the step would
    // change the share.
    ASSERT_EQ(level->AllCoinsInLevel, c.coins);
    // A collected coin leaves the level; the rest stay active.
    int taken = 0;
    for (GameObject* root : scene->GetRootGameObjects())
        if (root->GetComponent<game::Coin>() && taken < c.collected) {
            root->SetActive(false);
            ++taken;
        }
    engine::LogCapture log;
    EXPECT_EQ(level->CalculateStars(), c.stars);
    EXPECT_EQ(level->ObtainCoin, c.collected);
    // A level without coins has no share to work out: it logs nothing and earns three stars.
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Coin progress "), c.coins == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, Stars,
                         testing::Values(StarCase{10, 4, 1}, StarCase{10, 5, 2}, StarCase{10, 6, 2},
                                         StarCase{10, 7, 3}, StarCase{5, 2, 1}, StarCase{5, 3, 2},
                                         StarCase{5, 4, 3}, StarCase{20, 8, 1}, StarCase{20, 9, 2},
                                         StarCase{20, 14, 3}, StarCase{0, 0, 3}));

TEST_F(World, CoinProgressIsLoggedInTheDefaultFloatText) {
    for (int i = 0; i < 10; ++i) scene->CreateObject("Coin")->AddComponent<game::Coin>();
    Step();
    // Root 0 is not a coin, so 1 + i switches off roots 1 to 4 and leaves six of the ten coins
    // active.
    for (int i = 0; i < 4; ++i) scene->GetRootGameObjects()[1 + i]->SetActive(false);
    engine::LogCapture log;
    level->CalculateStars();
    // In 32-bit floats 6 / 10 is stored as about 0.60000002, and 1 minus that prints as
    // 0.39999998. A direct 4 / 10 would print as 0.4, so the text pins the share to one minus the
    // part left.
    EXPECT_TRUE(log.Contains("Coin progress 0.39999998")) << log.Entries().back().text;
}

// A level asked for by name is not the saved one until won: the level's own
// number comes from its scene's name, the saved level only for other scenes.
TEST_F(World, TheLevelNumberIsTheScenesOwnElseTheSavedOne) {
    // The saved level is 2 because no scene name below carries that number, so a result of 2 can
    // only be the fallback. The whole rest of the name after "Level_" must be digits: "3b", "-1"
    // and an empty rest all fall back, while 0 is accepted.
    game::SLS::Data().Level.SetValue(2);
    const std::pair<const char*, int> cases[] = {
        {"Level_3", 3}, {"Level_0", 0},  {"Level_12", 12}, {"Level_", 2},
        {"Level_x", 2}, {"Level_3b", 2}, {"Level_-1", 2},  {"Hub", 2},
    };
    for (const auto& [name, number] : cases) {
        engine::Scene* other = engine::SceneManager::CreateScene(name);
        EXPECT_EQ(game::GameScript::LevelNumberOf(*other->CreateObject("Thing")), number) << name;
        engine::SceneManager::UnloadSceneAsync(other);
    }
}

// The closest-room rule, on the controller's list and on a labyrinth's.
struct ClosestCase {
    const char* what;
    std::vector<Vec3> rooms;  // target positions, in list order
    Vec3 from;
    // Indices stand in for room pointers because the rooms exist only once the test body runs.
    int ignore;    // index of the room to ignore, -1 for none
    int expected;  // index of the result, -1 for none
};

class ClosestRoom : public World, public testing::WithParamInterface<ClosestCase> {};

// The same search exists on the controller and on the labyrinth, and both must give the same
// answer. The labyrinth's list is filled by hand here, while the controller's is filled by the
// rooms themselves during the step.
TEST_P(ClosestRoom, KeepsListOrderOnTiesAndNeverReturnsTheIgnoredRoom) {
    const ClosestCase& c = GetParam();
    auto* labyrinth = scene->CreateObject("Labyrinth")->AddComponent<game::Labyrinth>();
    std::vector<game::Room*> rooms;
    for (size_t i = 0; i < c.rooms.size(); ++i) {
        // The room stands on the floor; its target point carries the height.
        game::Room* room = AddRoom("Room_" + std::to_string(i), {c.rooms[i].x, 0, c.rooms[i].z});
        GameObject* target = room->gameObject()->CreateChild("Target");
        target->transform().SetPosition(c.rooms[i]);
        // The distance is measured to this target, not to the room's own position, which is how a
        // case can give a room a height.
        room->customTarget = target;
        rooms.push_back(room);
        labyrinth->Rooms.emplace_back(room);
    }
    Step();
    ASSERT_EQ(level->Rooms.size(), c.rooms.size());
    const game::Room* ignore = c.ignore < 0 ? nullptr : rooms[c.ignore];
    game::Room* expected = c.expected < 0 ? nullptr : rooms[c.expected];
    EXPECT_EQ(level->GetClosestRoom(c.from, ignore), expected);
    EXPECT_EQ(labyrinth->GetClosestRoom(c.from, ignore), expected);
}

// In "tie at the end" the distances are 9, 5 and 5, so index 1 wins. In "ignored first and
// closest" they are 1, 7 and 5; the 1 is ignored and index 2 wins. In "height counts" room 0 is
// 1.6 away and room 1 about 2.44; on the floor alone room 1 would be nearer at 1.4.
INSTANTIATE_TEST_SUITE_P(
    Table, ClosestRoom,
    testing::Values(
        ClosestCase{"empty", {}, {0, 0, 0}, -1, -1},
        ClosestCase{"tie goes to the earlier", {{-5, 0, 0}, {5, 0, 0}}, {0, 0, 0}, -1, 0},
        ClosestCase{"tie at the end", {{9, 0, 0}, {-5, 0, 0}, {5, 0, 0}}, {0, 0, 0}, -1, 1},
        ClosestCase{
            "ignored first and closest", {{0, 0, 0}, {8, 0, 0}, {6, 0, 0}}, {1, 0, 0}, 0, 2},
        ClosestCase{"only the ignored room", {{0, 0, 0}}, {0, 0, 0}, 0, -1},
        ClosestCase{"height counts", {{0, 0, 0}, {3, 2, 0}}, {1.6f, 0, 0}, -1, 0}),
    [](const testing::TestParamInfo<ClosestCase>& info) {
        // GoogleTest allows only letters, digits and underscores in a parameter name, and each
        // name must be unique, so a new case needs its own plain wording.
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(World, PatrolRoomsLeaveOutIgnoredRoomsAndAreAFreshList) {
    game::Room* a = AddRoom("A", {0, 0, 0});
    game::Room* b = AddRoom("B", {10, 0, 0});
    game::Room* c = AddRoom("C", {20, 0, 0});
    b->monsterIgnore = true;
    Step();
    auto patrol = level->GetRoomForPatrule();
    ASSERT_EQ(patrol.size(), 2u);
    EXPECT_EQ(patrol[0].Get(), a);
    EXPECT_EQ(patrol[1].Get(), c);
    // Emptying the returned list must not touch the controller's rooms, so a caller may consume
    // its copy.
    patrol.clear();
    EXPECT_EQ(level->GetRoomForPatrule().size(), 2u);
    a->monsterIgnore = c->monsterIgnore = true;
    EXPECT_TRUE(level->GetRoomForPatrule().empty());
}

TEST_F(World, TheControllerWakesBeforeRoomsThatComeFirstInTheScene) {
    // The rooms are created before the controller on purpose: they can register only if the
    // controller wakes ahead of its place in the scene.
    engine::SceneManager::RegisterScene("RoomsFirst", [](engine::Scene& s, std::string&) {
        for (const char* n : {"Room_A", "Room_B"}) {
            GameObject* o = s.CreateObject(n);
            o->AddComponent<engine::BoxCollider>()->SetIsTrigger(true);
            o->AddComponent<game::Room>();
        }
        s.CreateObject("Level")->AddComponent<game::GameScript>();
        return true;
    });
    ASSERT_TRUE(engine::SceneManager::LoadScene("RoomsFirst"));
    Step();
    game::GameScript* loaded = game::GameScript::Instance.Get();
    ASSERT_NE(loaded, level);
    ASSERT_EQ(loaded->Rooms.size(), 2u);
    EXPECT_EQ(loaded->Rooms[0]->name(), "Room_A");
    EXPECT_EQ(loaded->Rooms[1]->name(), "Room_B");
    EXPECT_TRUE(loaded->IsPlaying);
}

TEST_F(World, BothEndsStopPlayAndPlayTheirSoundAfterEveryOtherWasStopped) {
    auto* player = AddBody("Player", {0, 0, 0})->AddComponent<game::Player>();
    player->_rb->SetIsKinematic(false);
    Step();
    for (bool win : {true, false}) {
        std::vector<std::string> heard;
        // The listeners hold references to locals of this loop pass, so they are removed before
        // the pass ends.
        game::SoundManager::StopAllSoundNow().Add(this, [&] { heard.push_back("stop all"); });
        game::SoundManager::PlaySomeSoundOnce().Add(
            this, [&](game::SoundType t) { heard.push_back(game::ToString(t)); });
        int finished = 0;
        game::GameScript::OnFinishGame.Add(this, [&] { ++finished; });
        if (win)
            level->WinGame();
        else
            level->LoseGame();
        game::SoundManager::StopAllSoundNow().Remove(this);
        game::SoundManager::PlaySomeSoundOnce().Remove(this);
        game::GameScript::OnFinishGame.Remove(this);
        EXPECT_EQ(heard, (std::vector<std::string>{"stop all", win ? "Win" : "Lose"}));
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(player->_rb->isKinematic());
        // The flag is expected to stay true after either end, so it does not tell a finished level
        // from a running one.
        EXPECT_TRUE(level->IsPlaying);
    }
}

TEST_F(World, TheFirstMelodyPlaysInFourLevelsOfTen) {
    int first = 0, second = 0;
    game::SoundManager::PlaySomeSoundContinuous().Add(
        this, [&](game::SoundType t, std::function<bool()> keep) {
            // The continuous sound asks this callback whether to go on, and right after the start
            // the answer has to be yes.
            EXPECT_TRUE(keep());
            (t == game::SoundType::MainMelody ? first : second) += 1;
        });
    // A fixed seed makes the draws repeatable. For 2000 draws at 0.4 the standard deviation of the
    // share is about 0.011, so the tolerance of 0.04 is wide enough for chance but would catch an
    // even split.
    engine::Random::InitState(7);
    for (int i = 0; i < 2000; ++i) level->PlayMusic();
    game::SoundManager::PlaySomeSoundContinuous().Remove(this);
    EXPECT_EQ(first + second, 2000);
    EXPECT_NEAR(first / 2000.0, 0.4, 0.04);
}

TEST_F(World, BuildLevelFillsOnlyTheEmptyReferencesFromItsOwnScene) {
    // The second scene holds a UI and a showcase of its own, which a search across all scenes
    // could pick up.
    engine::Scene* shell = engine::SceneManager::CreateScene("Shell");
    shell->CreateObject("OtherHUD")->AddComponent<game::GameUI>();
    shell->CreateObject("OtherStage")->AddComponent<game::MonsterRoom>();
    GameObject* hud = scene->CreateObject("HUD");
    hud->SetActive(false);  // authoring finds inactive objects too
    auto* ui = hud->AddComponent<game::GameUI>();
    GameObject* her = scene->CreateObject("Zorelle");
    her->SetActive(false);
    auto* companion = her->AddComponent<game::Zorelle>();
    auto* other = scene->CreateObject("Elsewhere")->AddComponent<game::Zorelle>();
    // The showcase sits on a child of an inactive stage; the reference is the
    // object carrying it, which the monsters take the showcase from.
    GameObject* stage = scene->CreateObject("Stage");
    stage->SetActive(false);
    GameObject* showcase = stage->CreateChild("MonsterRoom");
    showcase->AddComponent<game::MonsterRoom>();
    // This reference is set beforehand, so the first BuildLevel must leave it alone although
    // another companion comes earlier in the scene.
    level->zorelle = other;
    level->BuildLevel();
    EXPECT_EQ(level->UI.Get(), ui);
    EXPECT_EQ(level->zorelle.Get(), other);
    EXPECT_EQ(level->monsterRoom.Get(), showcase);
    // Once emptied, the reference is filled again, this time with the inactive companion, which
    // was created first.
    level->zorelle.Reset();
    GameObject* authored = scene->CreateObject("AuthoredStage");
    level->monsterRoom = authored;
    level->BuildLevel();
    EXPECT_EQ(level->zorelle.Get(), companion);
    EXPECT_EQ(level->monsterRoom.Get(), authored);
    EXPECT_EQ(engine::Object::Resolve(level->gameCamera.GetHandle()),
              nullptr);  // none in the scene
}

TEST_F(World, TheEndSwitchesOffTheLevelsOwnFogNotTheFirstManagerOfTheRun) {
    // A manager of another scene woke first and holds the static instance.
    engine::Scene* other = engine::SceneManager::CreateScene("Other");
    GameObject* otherFog = other->CreateObject("Fog");
    otherFog->AddComponent<game::FogOfWarManager>();
    GameObject* levelFog = scene->CreateObject("FogOfWar");
    levelFog->AddComponent<game::FogOfWarManager>();
    // Confirms the setup: the static instance belongs to the other scene, so an ending that went
    // through it would switch off the wrong fog.
    ASSERT_EQ(game::FogOfWarManager::INSTANCE->gameObject(), otherFog);
    Step();
    for (bool win : {true, false}) {
        // The previous ending switched the fog off, so it is turned on again for the second one to
        // have something to do.
        levelFog->SetActive(true);
        if (win)
            level->WinGame();
        else
            level->LoseGame();
        EXPECT_FALSE(levelFog->activeSelf());
        EXPECT_TRUE(otherFog->activeSelf());
    }
}

}  // namespace
}  // namespace worldtest
