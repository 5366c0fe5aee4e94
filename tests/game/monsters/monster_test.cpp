/*
 * Steps small simulated worlds frame by frame and checks how a monster patrols, notices, screams,
 * chases and catches. A test places rooms, walls and characters through the MonsterWorld fixture,
 * advances the runtime in 0.02 s frames, then reads the monster's state, its agent's path, the
 * captured log and the recorded sounds and level ends. Where a rule must be seen alone, the
 * monster is frozen or pushed into a state with SetState. Tests that loop over cases reuse one
 * scene, so they destroy their characters before the next case.
 */
#include <set>

#include "game/ui/scream_overlay.h"
#include "tests/game/monsters/monster_world.h"

namespace montest {
namespace {

using game::MonsterState;

// Tests detect a scream by searching the captured log for this text, so it has to stay identical
// to what the monster logs.
constexpr const char* kScreamLine = "Monster: AaaGgGGrrRR!!!!";

class MonsterTest : public MonsterWorld {
  protected:
    // A monster that stands where it is put: its agent does not walk.
    game::Monster* StillMonster(Vec3 at, float yaw = 0) {
        game::Monster* m = MakeMonster(at, yaw);
        // The agent stays on and can still hold a path, which the catch test checks; at speed 0
        // the distances a test sets do not drift.
        m->_agent->SetSpeed(0);
        return m;
    }
    // Rooms far off the floor that no one patrols, for ChangeRoom.
    game::Room* FarRoom(const std::string& name, float x) {
        // The floor ends at z = 30, so a monster on it cannot touch this volume at z = 200 and
        // room changes come just from the test's own calls.
        game::Room* room = MakeRoom(name, {x, 0, 200});
        room->monsterIgnore = true;
        return room;
    }
    // The level interface with only its scream overlay, a bare frame.
    game::ScreamUI* MakeOverlay() {
        GameObject* ui = scene->CreateObject("HUD");
        auto* hud = ui->AddComponent<game::GameUI>();
        GameObject* frame = ui->CreateChild("ScreamUI");
        frame->SetActive(false);
        frame->transform().SetLocalScale(Vec3(0));
        auto* overlay = frame->AddComponent<game::ScreamUI>();
        overlay->container = frame;
        hud->screamUI = frame;
        level->UI = hud;
        return overlay;
    }
};

TEST(PatrolDraw, NeverTheLastOfSeveralRoomsAndTheOnlyOneOfOne) {
    engine::Runtime rt;
    std::set<int> seen;
    // With three rooms the last index, 2, must stay out while 0 and 1 both turn up; 300 draws
    // leave practically no chance of missing one of them.
    for (int i = 0; i < 300; ++i) seen.insert(game::DrawPatrolIndex(3));
    EXPECT_EQ(seen, (std::set<int>{0, 1}));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(game::DrawPatrolIndex(1), 0);
    // An empty list yields -1, so a caller has to check the result before indexing with it.
    EXPECT_EQ(game::DrawPatrolIndex(0), -1);
}

TEST_F(MonsterTest, OneRoomPatrolWalksThereIdlesAndIsSentToTheSameRoomAgain) {
    // The 10 m volume spans x = 3 to 13 and the monster starts at x = -8, so it has to walk in
    // before CurrentRoom can name this room.
    game::Room* room = MakeRoom("Room", {8, 0, 0});
    game::Monster* m = MakeMonster({-8, 0, 0}, 90);
    Steps(1);
    EXPECT_EQ(m->State(), MonsterState::Patrule);
    EXPECT_EQ(m->patruleTarget, room->transform().position());
    std::vector<MonsterState> states;
    for (int i = 0; i < 400; ++i) {
        Steps(1);
        // Keeps a state just when it differs from the previous one, so 400 frames (8 s) shrink to
        // the order of the phases.
        if (states.empty() || states.back() != m->State()) states.push_back(m->State());
    }
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], MonsterState::Patrule);
    EXPECT_EQ(states[1], MonsterState::Idle);
    EXPECT_EQ(states[2], MonsterState::Patrule);
    EXPECT_EQ(states[3], MonsterState::Idle);
    EXPECT_EQ(m->patruleTarget, room->transform().position());
    EXPECT_LT(glm::distance(m->transform().position(), room->transform().position()), 2.0f);
    EXPECT_EQ(m->CurrentRoom.Get(), room) << "the room's volume told it where it is";
}

TEST_F(MonsterTest, EmptyPatrolListStandsIdleStillSensingAndScreams) {
    game::Monster* m = MakeMonster({0, 0, 0});
    Steps(150);
    EXPECT_EQ(m->State(), MonsterState::Idle);
    EXPECT_LT(glm::length(m->transform().position()), 0.1f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
    // Exactly one warning after 150 frames: the empty list is reported once, not on each frame.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no patrol rooms"), 1);
    MakePlayer({0, 0, 5});
    Run(0.5f);
    EXPECT_TRUE(log.Contains(kScreamLine));
    EXPECT_EQ(m->State(), MonsterState::Scream);
}

TEST_F(MonsterTest, CatchesHerOnlyWhenCloserThanTheCatchDistanceAndInSight) {
    struct Case {
        float distance;
        bool wall;
        bool caught;
    };
    // The limit is strict: at 4.0 m she is not caught, at 3.99 m she is. At 3.0 m the distance
    // would do, but the wall at z = -1.5 blocks the sight line.
    for (Case c : {Case{4.0f, false, false}, Case{3.99f, false, true}, Case{3.0f, true, false}}) {
        SCOPED_TRACE(c.distance);
        // Behind the monster, out of its sensing volume.
        game::Zorelle* z = MakeZorelle({0, 0, -c.distance});
        if (c.wall) MakeWall("Wall", {0, 0, -1.5f}, {3, 3, 0.3f});
        game::Monster* m = StillMonster({0, 0, 0});
        Steps(2);
        m->SetState(MonsterState::Follow);
        Steps(3);
        EXPECT_EQ(m->State() == MonsterState::Attack, c.caught);
        EXPECT_EQ(z->IsCatch, c.caught);
        if (!c.caught) {
            EXPECT_TRUE(m->_agent->hasPath()) << "it keeps pressing toward her";
        }
        for (GameObject* root : scene->GetRootGameObjects())
            if (root->name() == "Wall" || root == m->gameObject() || root == z->gameObject())
                engine::Destroy(root);
        Steps(1);
    }
}

TEST_F(MonsterTest, ScreamsWhenOnlyThePlayerIsInSight) {
    game::GameCamera* cam = MakeCamera();
    // She stands close to the player, hidden from the monster behind a wall.
    game::Zorelle* z = MakeZorelle({0, 0, 7.5f});
    // The wall fills z = 6.35 to 6.65, behind the player at 5 and before her at 7.5, so it hides
    // her alone.
    MakeWall("Wall", {0, 0, 6.5f}, {6, 3, 0.3f});
    game::Monster* m = MakeMonster({0, 0, 0});
    MakePlayer({0, 0, 5});
    Steps(1);
    EXPECT_FALSE(m->SeeZorelle());
    EXPECT_TRUE(m->SeePlayer());
    // Stops at the frame of the scream, within half a second, so that the 4 s below are timed from
    // its start.
    for (int i = 0; i < 25 && !log.Contains(kScreamLine); ++i) Steps(1);
    EXPECT_TRUE(log.Contains(kScreamLine));
    EXPECT_EQ(m->State(), MonsterState::Scream);
    EXPECT_TRUE(cam->showOtherTarget) << "the first scream cuts away to the monster";
    EXPECT_TRUE(z->Gotcha);
    EXPECT_EQ(Count(stopped, game::SoundType::MainMelody), 1);
    EXPECT_EQ(Count(stopped, game::SoundType::MainMelody2), 1);
    EXPECT_EQ(Count(continuous, game::SoundType::Chase), 1);
    EXPECT_EQ(Count(once, game::SoundType::MonsterScream1), 1);
    Run(3.9f);
    EXPECT_EQ(m->State(), MonsterState::Scream);
    Run(0.2f);
    EXPECT_EQ(m->State(), MonsterState::Follow) << "4 s of screaming, then the pursuit";
    EXPECT_EQ(log.Count(engine::LogLevel::Info, kScreamLine), 1) << "one sighting per monster";
}

TEST_F(MonsterTest, RoomChangesOfSeveralPursuitsAddUpToAScreamWithoutCutAway) {
    game::GameCamera* cam = MakeCamera();
    game::ScreamUI* overlay = MakeOverlay();
    game::Room* a = FarRoom("A", 0);
    game::Room* b = FarRoom("B", 20);
    game::Monster* m = StillMonster({0, 0, 0});
    Steps(2);
    m->ChangeRoom(b);  // not pursuing: not counted
    m->SetState(MonsterState::Follow);
    m->ChangeRoom(a);
    m->ChangeRoom(a);  // the same room again counts nothing
    m->ChangeRoom(b);
    EXPECT_EQ(m->curRunningRoom, 2);
    m->SetState(MonsterState::Patrule);  // that pursuit ended
    m->ChangeRoom(a);
    m->SetState(MonsterState::Follow);
    // Two more changes in the second pursuit join the 2 carried over and bring the counter back to
    // 0, which marks the scream as due.
    m->ChangeRoom(b);
    m->ChangeRoom(a);
    EXPECT_EQ(m->curRunningRoom, 0);
    Run(1.4f);
    EXPECT_FALSE(log.Contains(kScreamLine)) << "1.5 s more pursuit first";
    EXPECT_EQ(m->State(), MonsterState::Follow);
    Run(0.2f);
    EXPECT_TRUE(log.Contains(kScreamLine));
    EXPECT_EQ(m->State(), MonsterState::Scream);
    EXPECT_FALSE(cam->showOtherTarget);
    EXPECT_FALSE(overlay->isShow);
}

TEST_F(MonsterTest, TwoMonstersReachingHerInOneFrameLoseTheLevelOnce) {
    game::Zorelle* z = MakeZorelle({0, 0, 0});
    // Facing away, so neither senses her and screams.
    game::Monster* a = StillMonster({3, 0, 0}, 90);
    game::Monster* b = StillMonster({-3, 0, 0}, 270);
    Steps(2);
    // Both stand 3 m from her, inside the 4 m limit, and start the chase before the same frame, so
    // both reach Attack in it.
    a->SetState(MonsterState::Follow);
    b->SetState(MonsterState::Follow);
    Steps(1);
    EXPECT_EQ(a->State(), MonsterState::Attack);
    EXPECT_EQ(b->State(), MonsterState::Attack);
    EXPECT_TRUE(z->IsCatch);
    EXPECT_TRUE(a->ItCatchZorelle.IsRunning());
    EXPECT_FALSE(b->ItCatchZorelle.IsRunning()) << "the second catch ends at its first step";
    GameObject* herRig = z->GetStickmen()->gameObject();
    Run(0.64f);
    EXPECT_EQ(herRig->parent(), a->hand.Get()) << "lifted by the first monster's hand";
    EXPECT_LT(glm::distance(herRig->transform().localPosition(), game::Monster::kCatchOffset),
              1e-4f);
    EXPECT_EQ(z->GetStickmen()->State(), game::StickmanState::Leg);
    EXPECT_EQ(finishes, 0);
    Run(2.1f);
    EXPECT_EQ(finishes, 1);
    // A further second shows that the other monster's catch does not end the level again.
    Run(1.0f);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(a->stickmen->State(), game::StickmanState::Attack) << "the catcher keeps its pose";
    EXPECT_EQ(b->State(), MonsterState::Attack) << "the other stands where it reached her";
}

TEST_F(MonsterTest, LevelEndStopsPatrolsAndEveryOtherMonsterScreams) {
    MakeRoom("Room", {8, 0, 0});
    game::Monster* m = MakeMonster({-8, 0, 0}, 90);
    Run(0.5f);
    ASSERT_EQ(m->State(), MonsterState::Patrule);
    level->LoseGame();
    const Vec3 stopped = m->transform().position();
    Run(1.0f);
    EXPECT_FALSE(m->itWork.IsRunning());
    EXPECT_LT(glm::distance(m->transform().position(), stopped), 0.3f);
    // After the end the state value no longer tells what the monster does: it still reads Patrule
    // while the work routine is stopped and the rig screams.
    EXPECT_EQ(m->stickmen->State(), game::StickmanState::Scream);
    EXPECT_EQ(m->State(), MonsterState::Patrule) << "only the rig screams";
}

// A way that does not reach its target counts for a monster as for the mover:
// not at all. Patrolling to a room on an island, or chasing the companion who
// stands there, the monster keeps its place (no jammed door explains the cut,
// so the chase has nothing to kick either).
TEST_F(MonsterTest, APathThatStopsShortOfItsTargetIsNoWayThereWithoutAJammedDoor) {
    GameObject* island = scene->CreateObject("Island");
    island->SetLayer(Layer("Ground"));
    // The island covers x = 95 to 105 with its top at y = 0, level with the floor that ends at x =
    // 30, so a 65 m gap parts them.
    island->transform().SetPosition({100, -0.1f, 0});
    island->AddComponent<engine::BoxCollider>()->SetSize({10, 0.2f, 10});
    for (bool chase : {false, true}) {
        SCOPED_TRACE(chase ? "chase" : "patrol");
        game::Room* room = MakeRoom(chase ? "IslandRoomC" : "IslandRoomP", {100, 0, 0});
        // Each pass leaves one goal: the patrol has the room and no companion, the chase has the
        // companion and a room that patrols ignore.
        room->monsterIgnore = chase;
        game::Zorelle* z = chase ? MakeZorelle({100, 0, 0}) : nullptr;
        game::Monster* m = MakeMonster({0, 0, 0}, 90);
        Steps(2);
        if (chase) m->SetState(MonsterState::Follow);
        const Vec3 start = m->transform().position();
        Steps(100);
        EXPECT_EQ(m->State(), chase ? MonsterState::Follow : MonsterState::Patrule);
        EXPECT_FALSE(m->_agent->hasPath());
        EXPECT_LT(glm::distance(m->transform().position(), start), 0.1f);
        EXPECT_EQ(m->DoorOnTheWay(), nullptr);
        for (GameObject* root : scene->GetRootGameObjects())
            if (root == m->gameObject() || root == room->gameObject() ||
                (z && root == z->gameObject()))
                engine::Destroy(root);
        Steps(1);
    }
}

}  // namespace
}  // namespace montest
