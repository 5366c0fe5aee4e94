// The committed levels can be played through on the navigation mesh their
// scene bakes: from the player's start a complete path leads to the key, to
// every coin, into the exit's volume and to every room the monsters patrol,
// and every monster can walk to each of its patrol rooms. (The level builder
// checks the same on the room grid; this holds the built walls, door frames
// and porches to it.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/nav/nav_service.h"
#include "engine/physics/collider.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/characters/monster.h"
#include "game/characters/player.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/ui/ui_types.h"
#include "game/world/coin.h"
#include "game/world/finish_door.h"
#include "game/world/game_script.h"
#include "game/world/key.h"
#include "game/world/room.h"

namespace {

using engine::Vec3;

class CommittedLevelOnItsNavMesh : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        game::RegisterUITypes();
        // Preferences go to memory and the saved data is reset on top of them, so a level starts
        // from the same state whatever was played or tested before. The store is a member of this
        // fixture, so TearDown takes it out of PlayerPrefs again before it is destroyed.
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        // A failed load here ends SetUp, and gtest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        engine::serial::InstallContentScenes();
    }
    void TearDown() override {
        engine::SceneManager::ClearSources();
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // A complete path from `from` to `to`, or why there is none.
    static std::string Walk(engine::NavMesh& mesh, const Vec3& from, const Vec3& to) {
        // Object positions need not lie exactly on the mesh, so both ends are first moved to a
        // mesh point within 0.5 m and the path runs between those points. A target farther off
        // than that counts as unreachable.
        Vec3 start, end;
        if (!mesh.SamplePosition(from, start, 0.5f)) return "the start is off the mesh";
        if (!mesh.SamplePosition(to, end, 0.5f)) return "the target is off the mesh";
        engine::NavMeshPath path;
        // The empty string means success, so EXPECT_EQ against it prints the reason when a walk
        // fails.
        if (mesh.CalculatePath(start, end, path)) return "";
        return fmt::format("no complete path ({})", engine::ToString(path.status));
    }

    engine::Runtime rt;
    engine::MemoryPreferenceStore store;
};

TEST_P(CommittedLevelOnItsNavMesh, LeadsFromTheStartToEveryPickupTheExitAndEveryPatrolRoom) {
    auto loaded = engine::SceneManager::LoadScene(GetParam());
    ASSERT_TRUE(loaded) << loaded.error;
    rt.Step(0.02f);
    rt.Step(0.02f);
    engine::NavMesh* mesh = engine::NavService::Get().mesh();
    ASSERT_NE(mesh, nullptr) << "the level bakes its mesh";
    game::GameScript* level = game::GameScript::Instance.Get();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(game::Player::Instance.Get(), nullptr);
    const Vec3 start = game::Player::Instance->transform().position();

    struct Target {
        std::string what;
        Vec3 at;
    };
    std::vector<Target> targets;
    for (game::Key* k : engine::FindObjectsOfType<game::Key>())
        targets.push_back({"the key", k->transform().position()});
    const auto coins = engine::FindObjectsOfType<game::Coin>();
    EXPECT_GE(coins.size(), 5u);
    for (game::Coin* c : coins)
        targets.push_back({c->gameObject()->name(), c->transform().position()});
    game::FinishDoor* exit = engine::FindObjectOfType<game::FinishDoor>();
    ASSERT_NE(exit, nullptr);
    auto* volume = exit->gameObject()->GetComponent<engine::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    // The walk has to end at the middle of the exit's box in the world, which can lie apart from
    // the door object's own position.
    targets.push_back({"the exit's volume", volume->bounds().center()});
    const auto patrol = level->GetRoomForPatrule();
    for (const auto& room : patrol)
        targets.push_back(
            {"patrol room " + room->gameObject()->name(), room->transform().position()});
    // The coins and the exit give coins.size() + 1 targets, so with 6 coins there are 7 and the
    // bound of 8 asks for at least one key or patrol room.
    ASSERT_GE(targets.size(), coins.size() + 2);

    for (const Target& t : targets)
        EXPECT_EQ(Walk(*mesh, start, t.at), "") << "from the start to " << t.what;

    const auto monsters = engine::FindObjectsOfType<game::Monster>();
    // With no patrol rooms the nested loops below would check nothing and pass, so a level with
    // monsters has to have some.
    if (!monsters.empty()) {
        EXPECT_FALSE(patrol.empty()) << "monsters need rooms to patrol";
    }
    // Tried from each monster's own place to each room, as a path from the player's start says
    // nothing of a monster standing on a separate piece of the mesh.
    for (game::Monster* m : monsters)
        for (const auto& room : patrol)
            EXPECT_EQ(Walk(*mesh, m->transform().position(), room->transform().position()), "")
                << m->gameObject()->name() << " to " << room->gameObject()->name();
}

INSTANTIATE_TEST_SUITE_P(Levels, CommittedLevelOnItsNavMesh,
                         testing::Values("Level_1", "Level_2", "Level_3", "Level_4", "Level_5"));

}  // namespace
