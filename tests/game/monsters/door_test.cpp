#include <string>
#include <vector>

#include "tests/game/monsters/monster_world.h"

namespace montest {
namespace {

using game::DoorState;
using game::SoundType;

class DoorTest : public MonsterWorld {
  protected:
    // An object of one kind (or none) whose collider the test reports to the
    // volumes itself. It stays inactive: only its components are looked at.
    engine::Collider* Fake(const std::string& kind) {
        GameObject* o = scene->CreateObject(kind);
        o->SetActive(false);
        auto* c = o->AddComponent<engine::BoxCollider>();
        // The start of the name picks the component, so crate2 is a crate and monster2 a monster,
        // while any other name but player gets a bare collider.
        if (kind.rfind("crate", 0) == 0) o->AddComponent<game::BlockItem>();
        if (kind.rfind("monster", 0) == 0) o->AddComponent<game::Monster>();
        if (kind == "player") o->AddComponent<game::Player>();
        fakes[kind] = c;
        return c;
    }
    engine::Collider& Who(const std::string& kind) {
        auto it = fakes.find(kind);
        return it != fakes.end() ? *it->second : *Fake(kind);
    }
    // The door's swing is the leaf's local x angle, compared with startRotate.x.
    void SetSwing(const TestDoor& d, float degrees) {
        d.door->transform().SetLocalEulerAngles({degrees, 0, 0});
    }

    // Only looks objects up: clearing it leaves them in the scene, and the next mention of a name
    // makes a new one.
    std::map<std::string, engine::Collider*> fakes;
};

TEST_F(DoorTest, SwingOfFourDegreesOpensWithOneCreakAndBackWithinFourCloses) {
    struct Case {
        float swing;
        DoorState state;
        int opens;
    };
    // 356.1 is 3.9 degrees the other way round: still shut.
    for (Case c : {Case{3.9f, DoorState::Close, 0}, Case{4.0f, DoorState::Open, 1},
                   Case{356.1f, DoorState::Close, 0}, Case{-4.5f, DoorState::Open, 1}}) {
        TestDoor d = MakeDoor({0, 0, 0}, false);
        Steps(1);
        // Drops whatever the first frame played, so the sounds counted below come from the swing
        // alone.
        once.clear();
        SetSwing(d, c.swing);
        Steps(3);
        EXPECT_EQ(d.door->doorState, c.state) << c.swing;
        EXPECT_EQ(Count(once, SoundType::DoorOpen), c.opens) << c.swing;
        // 3.9 is under the limit of 4, so a door that opened shuts with one sound. One that never
        // opened has nothing to close, and c.opens is the right count for both.
        SetSwing(d, 3.9f);
        Steps(2);
        EXPECT_EQ(d.door->doorState, DoorState::Close) << c.swing;
        EXPECT_EQ(Count(once, SoundType::DoorClose), c.opens) << c.swing;
        engine::Destroy(d.root);
    }
}

TEST_F(DoorTest, ClosedPoseIsMeasuredTheShortestWayRound) {
    TestDoor d = MakeDoor({0, 0, 0}, false);
    Steps(1);
    SetSwing(d, 359.8f);
    EXPECT_TRUE(d.door->canLock(1)) << "359.8 is 0.2 from 0";
    SetSwing(d, 0.5f);
    EXPECT_TRUE(d.door->canLock(1));
    EXPECT_FALSE(d.door->canLock(0.5f));
    // From 358 round to 3 is 5 degrees, not 355. The limit itself is excluded, so 5.1 accepts the
    // pose and 5 does not.
    d.door->startRotate.x = 358;
    SetSwing(d, 3);
    EXPECT_TRUE(d.door->canLock(5.1f));
    EXPECT_FALSE(d.door->canLock(5));
}

TEST_F(DoorTest, CrateJamsOnlyWithinTenDegreesOfShut) {
    TestDoor d = MakeDoor({0, 0, 0}, false);
    Steps(1);
    // At 15 degrees the crate is noted in blockItem but does not jam; at 350.1 the leaf is 9.9
    // from shut and the next arrival locks it.
    SetSwing(d, 15);
    d.v1->OnTriggerEnter(Who("crate"));
    EXPECT_EQ(d.door->blockItem.Get(), Who("crate").gameObject()->GetComponent<game::BlockItem>());
    EXPECT_FALSE(d.door->IsLock);
    SetSwing(d, 350.1f);
    d.v2->OnTriggerEnter(Who("monster"));  // any later change re-evaluates
    EXPECT_TRUE(d.door->IsLock);
}

TEST_F(DoorTest, WhoStandsWhereDecidesTheJam) {
    struct Event {
        char op;  // E enter, X exit
        int volume;
        const char* who;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        bool locked;
    };
    // The result hangs on the order of events and not only on who stands where. Crate and player
    // in volume 1 leave the door free, but a monster then entering volume 2 jams it though the
    // player has not moved.
    const std::vector<Case> cases = {
        {"crate on one side holds against a monster on the other",
         {{'E', 1, "crate"}, {'E', 2, "monster"}},
         true},
        {"a monster beside the crate releases", {{'E', 1, "crate"}, {'E', 1, "monster"}}, false},
        {"crates on both sides hold against everyone",
         {{'E', 1, "crate"},
          {'E', 2, "crate2"},
          {'E', 1, "monster"},
          {'E', 2, "monster2"},
          {'E', 1, "player"}},
         true},
        {"the player beside the crate releases", {{'E', 1, "crate"}, {'E', 1, "player"}}, false},
        {"a change on the far side jams again while the player stays",
         {{'E', 1, "crate"}, {'E', 1, "player"}, {'E', 2, "monster"}},
         true},
        {"the last crate leaving releases at once", {{'E', 1, "crate"}, {'X', 1, "crate"}}, false},
        {"a crate leaving with another on the far side keeps the jam",
         {{'E', 1, "crate"}, {'E', 2, "crate2"}, {'X', 1, "crate"}},
         true},
        {"the player leaving the crate's side jams again",
         {{'E', 1, "crate"}, {'E', 1, "player"}, {'X', 1, "player"}},
         true},
    };
    for (const Case& c : cases) {
        TestDoor d = MakeDoor({0, 0, 0}, false);
        Steps(1);
        fakes.clear();
        for (const Event& e : c.events) {
            game::DoorCollider* v = e.volume == 1 ? d.v1 : d.v2;
            if (e.op == 'E')
                v->OnTriggerEnter(Who(e.who));
            else
                v->OnTriggerExit(Who(e.who));
        }
        EXPECT_EQ(d.door->IsLock, c.locked) << c.name;
        engine::Destroy(d.root);
        Steps(1);
    }
}

TEST_F(DoorTest, CrateTouchingBothVolumesIsListedOnlyWhereItEnteredFirst) {
    TestDoor d = MakeDoor({0, 0, 0}, false);
    Steps(1);
    d.v1->OnTriggerEnter(Who("crate"));
    // Volume 1 already lists the crate, so this report is dropped, and so is the monster's second
    // one. Were the monster listed in volume 1 too, it would stand beside the crate and release
    // the jam.
    d.v2->OnTriggerEnter(Who("crate"));
    d.v2->OnTriggerEnter(Who("monster"));
    d.v1->OnTriggerEnter(Who("monster"));
    EXPECT_EQ(d.v1->blockItems.size(), 1u);
    EXPECT_TRUE(d.v2->blockItems.empty());
    EXPECT_TRUE(d.v1->monsters.empty());
    EXPECT_EQ(d.v2->monsters.size(), 1u);
    EXPECT_TRUE(d.door->IsLock);  // the monster counts only on the far side
}

TEST_F(DoorTest, OnlyTheFirstFourStayReportsRegister) {
    for (int before : {3, 4}) {
        TestDoor d = MakeDoor({0, 0, 0}, false);
        Steps(1);
        fakes.clear();
        // Reports are counted whoever they name. After 3 of the monster the crate's is the fourth
        // and registers; after 4 it is the fifth and is ignored.
        for (int i = 0; i < before; ++i) d.v1->OnTriggerStay(Who("monster"));
        d.v1->OnTriggerStay(Who("crate"));
        EXPECT_EQ(d.v1->HaveBlockItems(), before < 4) << before;
        EXPECT_EQ(d.v1->startCheck, before < 4) << before;
        engine::Destroy(d.root);
        Steps(1);
    }
}

// The same rules through the physics world: a crate shoved into the doorway's
// volume freezes the leaf and cuts the doorway out of the nav mesh; the player
// walking up to it frees it, and walking away jams it again.
TEST_F(DoorTest, CrateInTheVolumeFreezesTheLeafAndCarvesTheDoorway) {
    TestDoor d = MakeDoor({-1.15f, 0, 0});
    game::Player* player = MakePlayer({-6, 0, 6});
    auto* body = d.door->gameObject()->GetComponent<engine::RigidBody>();
    auto* obstacle = d.door->gameObject()->GetComponent<engine::NavMeshObstacle>();
    game::BlockItem* crate = MakeCrate({-8, 0, -8});
    Steps(10);
    EXPECT_FALSE(d.door->IsLock);
    EXPECT_FALSE(obstacle->enabled());
    crate->transform().SetPosition({0, 0.6f, 0.7f});
    Steps(5);
    EXPECT_TRUE(d.door->IsLock);
    EXPECT_TRUE(body->isKinematic());
    EXPECT_TRUE(obstacle->enabled());
    EXPECT_EQ(d.door->blockItem.Get(), crate);
    player->transform().SetPosition({0, 0, 1.65f});
    Steps(5);
    EXPECT_FALSE(d.door->IsLock);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_FALSE(obstacle->enabled());
    player->transform().SetPosition({-6, 0, 6});
    Steps(5);
    EXPECT_TRUE(d.door->IsLock);
}

TEST_F(DoorTest, PushedLeafSwingsWithAlternatingCreaksUntilItRestsShut) {
    TestDoor d = MakeDoor({-1.15f, 0, 0});
    Steps(5);
    auto* body = d.door->gameObject()->GetComponent<engine::RigidBody>();
    body->AddTorque({0, 60, 0}, engine::ForceMode::Impulse);
    Steps(20);
    EXPECT_EQ(d.door->doorState, DoorState::Open);
    Steps(2000);
    EXPECT_EQ(d.door->doorState, DoorState::Close);
    ASSERT_FALSE(once.empty());
    for (size_t i = 0; i < once.size(); ++i)
        EXPECT_EQ(once[i], i % 2 == 0 ? SoundType::DoorOpen : SoundType::DoorClose) << i;
    // Opening sounds have even indices and closing ones odd, so an even count means that each
    // opening was followed by a closing.
    EXPECT_EQ(once.size() % 2, 0u);
}

}  // namespace
}  // namespace montest
