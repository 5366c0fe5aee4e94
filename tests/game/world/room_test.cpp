/*
 * Checks how a room answers nearest-wall queries and how bodies change rooms by entering trigger
 * volumes. Both fixtures build their world in SetUp and finish with a step, so a test body starts
 * after the objects have run a frame. The wall tests query the room directly and read the log line
 * each query leaves. The entry tests teleport a body, step the runtime, then compare the body's
 * CurrentRoom with the list of rooms the player announced.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/characters/agent.h"
#include "game/characters/player.h"
#include "game/world/wall.h"
#include "world_fixture.h"

namespace worldtest {
namespace {

// Walls at 2, 3 and 3 m from the room's centre, registered in that order.
class NearbyWall : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        room = AddRoom("Room", {0, 0, 0});
        for (auto [name, at] : {std::pair{"Wall_A", Vec3{2, 0, 0}},
                                {"Wall_B", Vec3{0, 0, 3}},
                                {"Wall_C", Vec3{-3, 0, 0}}}) {
            // Authored walls name their room before they wake.
            GameObject* o = scene->CreateObject(name);
            o->SetActive(false);
            o->transform().SetPosition(at);
            auto* w = o->AddComponent<game::Wall>();
            w->Room = room;
            // Room has to be set by now, because activating the object is what wakes the wall.
            o->SetActive(true);
            walls.push_back(w);
        }
        Step();
    }
    game::Room* room = nullptr;
    std::vector<game::Wall*> walls;
};

TEST_F(NearbyWall, WallsRegisterWithTheirRoomInCreationOrder) {
    ASSERT_EQ(room->Walls().size(), 3u);
    EXPECT_EQ(room->Walls()[0].Get(), walls[0]);
    EXPECT_EQ(room->Walls()[2].Get(), walls[2]);
}

TEST_F(NearbyWall, ReturnsTheNearestWallStrictlyInsideTheDistance) {
    engine::LogCapture log;
    // Only Wall_A, 2 m away, is inside 2.5 m; the other two are at 3 m.
    EXPECT_EQ(room->GetNearbyWall({0, 0, 0}, 2.5f), walls[0]);
    // Equal distances: the earlier wall.
    EXPECT_EQ(room->GetNearbyWall({0, 0, 0}, 1e6f), walls[0]);
    // From z = 1, Wall_B is 2 m away, Wall_A about 2.24 m and Wall_C about 3.16 m.
    EXPECT_EQ(room->GetNearbyWall({0, 0, 1}, 10), walls[1]);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].text, "Return wallWall_A (Wall)");
    EXPECT_EQ(entries[2].text, "Return wallWall_B (Wall)");
}

TEST_F(NearbyWall, AWallAtExactlyTheDistanceOrNoDistanceGivesNone) {
    engine::LogCapture log;
    EXPECT_EQ(room->GetNearbyWall({0, 0, 0}, 2.0f), nullptr);
    // The distance here is 0, and 0 is not less than 0, so even a wall on the spot is refused.
    EXPECT_EQ(room->GetNearbyWall({2, 0, 0}, 0.0f), nullptr);  // standing on Wall_A
    EXPECT_EQ(room->GetNearbyWall({0, 0, 0}, -1.0f), nullptr);
    auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // A query that finds nothing still logs its line, with no wall name after the prefix.
    for (const auto& e : entries) EXPECT_EQ(e.text, "Return wall");
}

TEST_F(NearbyWall, TheDoorPositionIsTheCustomPointWhenSet) {
    EXPECT_EQ(walls[0]->DoorPos(), Vec3(2, 0, 0));
    GameObject* p = scene->CreateObject("DoorPoint");
    p->transform().SetPosition({2, 0, 1});
    walls[0]->CustomDoorPos = p;
    EXPECT_EQ(walls[0]->DoorPos(), Vec3(2, 0, 1));
    // The nearby-wall query still measures to the wall itself.
    EXPECT_EQ(room->GetNearbyWall({2, 0, 0.9f}, 1.0f), walls[0]);
}

class RoomEntry : public World {
  protected:
    void SetUp() override {
        World::SetUp();
        a = AddRoom("A", {0, 0, 0});
        b = AddRoom("B", {10, 0, 0});
        GameObject* body = AddBody("Player", {0, 0, 0});
        player = body->AddComponent<game::Player>();
        // Subscribed before the first step, so that the entry into A at the start is recorded too.
        player->OnChangeRoom.Add(this, [this](game::Room* r) { announced.push_back(r); });
        Step();
    }
    // Teleports, so the body touches no volume on the way: going from -30 to 0 enters A alone.
    void MoveTo(float x) {
        player->transform().SetPosition({x, 0, 0});
        Step(2);
    }
    game::Room* a = nullptr;
    game::Room* b = nullptr;
    game::Player* player = nullptr;
    std::vector<game::Room*> announced;
};

TEST_F(RoomEntry, AnnouncesTheRoomOnceAndAgainAfterAnotherRoom) {
    Step(5);
    ASSERT_EQ(announced, std::vector<game::Room*>{a});
    MoveTo(-30);  // out of every volume
    MoveTo(0);    // back into A, which is still the player's room
    EXPECT_EQ(announced.size(), 1u);
    MoveTo(10);  // B
    MoveTo(0);   // A again
    EXPECT_EQ(announced, (std::vector<game::Room*>{a, b, a}));
    EXPECT_EQ(player->CurrentRoom.Get(), a);
}

TEST_F(RoomEntry, LeavingAVolumeKeepsTheRoom) {
    // A ends and B begins at x = 5. The capsule's radius is 0.4, so at 5.2 it spans 4.8 to 5.6 and
    // overlaps both volumes.
    MoveTo(5.2f);  // over the seam: inside B's volume, still touching A's
    EXPECT_EQ(player->CurrentRoom.Get(), b);
    MoveTo(-30);
    EXPECT_EQ(player->CurrentRoom.Get(), b);
}

TEST_F(RoomEntry, AMoverTakesTheRoomItEntersWithoutAnAnnouncement) {
    GameObject* body = AddBody("Mover", {-30, 0, 0});
    auto* mover = body->AddComponent<game::Agent>();
    // Cleared so that the room found below can only come from entering B's volume.
    mover->CurrentRoom.Reset();
    body->transform().SetPosition({10, 0, 0});
    Step(2);
    EXPECT_EQ(mover->CurrentRoom.Get(), b);
    EXPECT_EQ(announced, std::vector<game::Room*>{a});
}

}  // namespace
}  // namespace worldtest
