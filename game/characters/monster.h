#pragma once
// A monster: patrols the level's patrol rooms on its own nav agent, senses the
// player or the companion through its PlayerChecker volume, confirms them with
// a line of sight, screams, pursues the companion and catches her (the level is
// lost); on its way it kicks open any door jammed against it.
//
// Lives on the monster's root object beside its engine::NavMeshAgent and a
// collider (with a kinematic RigidBody, so it pushes free doors open and meets
// trigger volumes); the rig (stickmen) sits on a child object, re-centred every
// frame. The monster learns its room from the rooms' trigger volumes it walks
// into (ChangeRoom). The world sees it in its MonsterRole.
//
// Routines: DoWork (itWork) runs once a frame from the first frame until the
// level ends; the three sequences DoSeePlayer (ItSeePlayer), DoCatchZorelle
// (ItCatchZorelle) and DoAttackToDoor (itAttackDoor) run to their end even
// after the level has ended. A sequence that resumes after its target (the
// companion, a door, a crate, the player) was destroyed skips the steps that
// touch it. All waits are game seconds.
//
// With an empty patrol list the monster stands in Idle, still sensing.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/particles/particle_system.h"
#include "game/characters/monster_state.h"
#include "game/characters/monster_type.h"
#include "game/characters/stickmen.h"
#include "game/world/figure_roles.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class Door;
class Room;

class Monster : public MonsterRole {
  public:
    // Height above the monster's feet that its sight and door rays start from. [Units: m]
    static constexpr float kEyeHeight = 1.0f;
    // A patrol room closer than this (3D, to its position) is reached. [Units: m]
    static constexpr float kPatrolArrival = 2.0f;
    // The door check: every kDoorCheckInterval s, a ray kDoorRayLength m ahead.
    static constexpr float kDoorCheckInterval = 0.3f;
    static constexpr float kDoorRayLength = 2.5f;
    // Where the caught companion's rig sits on the hand, and how it is turned.
    static constexpr engine::Vec3 kCatchOffset{3.08f, -2.57f, 0.09f};
    static constexpr engine::Vec3 kCatchEuler{0, 0, 52.23f};  // [Units: degrees]
    // The hand bone of the rig that the authored hand point rides on (the rig
    // builds its bones when it wakes, after the content's references resolved).
    static constexpr const char* kHandBone = "RightHand";

    engine::Ref<Stickmen> stickmen;  // the rig on a child object; authored
    float walkSpeed = 5;             // [Units: m/s] the nav agent's speed in every state
    float runSpeed = 10;             // [Units: m/s] kept for the content; no state applies it
    float distCatch = 4;             // [Units: m] the companion closer than this is caught
    int32_t CountRunningRoom = 4;    // [Limit: >= 1] room changes in a pursuit before a scream
    MonsterType Type = MonsterType::M_1;
    std::vector<engine::Ref<Room>> _patruleRoom;  // filled on the first frame; may be empty
    engine::Ref<engine::GameObject> hand;         // the caught companion hangs here; authored
    // Dust while moving; may be empty.
    std::vector<engine::Ref<engine::ParticleSystem>> SmokeMove;
    engine::RoutineHandle ItSeePlayer;     // DoSeePlayer; cleared only by a finished door kick
    engine::RoutineHandle itWork;          // DoWork
    engine::RoutineHandle ItCatchZorelle;  // DoCatchZorelle; never cleared
    engine::RoutineHandle itAttackDoor;    // DoAttackToDoor; cleared when a kick ends
    engine::Ref<Room> CurrentRoom;         // the room entered last; may be empty
    engine::Vec3 patruleTarget{0, 0, 0};   // the patrol room headed for
    engine::Ref<engine::NavMeshAgent> _agent;
    float _timeStay = 0;         // [Units: s] idle so far
    float _timeMustStay = 1;     // [Units: s] idle pause
    float dpsChackDoor = 0;      // [Units: s] since the last door check
    int32_t curRunningRoom = 0;  // room changes counted in pursuits; never reset

    MonsterState State() const { return _state; }
    // Stores the state (also when unchanged) and applies its rig, dust and, for
    // Attack, starts the catch unless one was started before.
    void SetState(MonsterState value);

    // Takes the nav agent (at walkSpeed) and, without a room yet, the level's
    // closest room.
    void Awake() override;
    // Patrol rooms and first target, Patrule, DoWork and the level's end.
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
    // A room's trigger volume: ChangeRoom.
    void OnTriggerEnter(engine::Collider& other) override;

    // The per-frame routine: ends once the level controller is gone or not playing.
    engine::Routine DoWork();
    // One partial turn toward a point on the ground plane (see rotate_to.h).
    virtual void RotateTo(const engine::Vec3& target);
    // The per-frame work of the three moving states.
    void Idle();
    void Patrule();
    void Follow();
    // The level ended: stops DoWork and the agent; every monster not catching
    // the companion stands screaming.
    void StopWork();
    // Every kDoorCheckInterval: a door jammed within kDoorRayLength ahead is kicked.
    void CheckDoor();
    // From the PlayerChecker: the player or companion in the volume starts a
    // sighting when either is in sight (the player tested first).
    void PlayerCheck(engine::Collider& other);
    // Lines of sight from kEyeHeight toward the player (layers "Block", "Hand")
    // and the companion ("Block", "Zorelle"): true when the first hit is the
    // target's own object.
    bool SeePlayer() const;
    bool SeeZorelle() const;
    // A room other than CurrentRoom becomes it; during a pursuit every
    // CountRunningRoom-th change starts a scream without the cut-away.
    void ChangeRoom(Room* room);
    // Plays (true) or stops (false) the movement dust.
    void ShowMoveSmoke(bool s);

    // The sequences (monster_sequences.cpp).
    // The scream: optional cut-away, flash, overlay, chase music, 4 s, pursuit.
    engine::Routine DoSeePlayer(bool showCamera, float delay);
    // The catch: the companion hangs from the hand, 2.6 s later the level is lost.
    engine::Routine DoCatchZorelle();
    // The kick: two shaking kicks while the door stays jammed, then the
    // breaking kick that frees it and throws door and crate (5.7 s in all).
    engine::Routine DoAttackToDoor(engine::Ref<Door> door);

    void Reflect(engine::Reflector& r) override;

    // A pursuit whose way a jammed door cuts heads for the door's kick point:
    // this far before the leaf's middle on the monster's side. [Units: m]
    static constexpr float kKickReach = 1.4f;
    // Within this of the kick point the monster turns to face the door. [Units: m]
    static constexpr float kKickPointArrival = 1.0f;
    // The jammed door the pursuit heads for now, or empty.
    Door* DoorOnTheWay() const;

  private:
    // A patrol room's position: never the last of several (see DrawPatrolIndex).
    bool DrawPatrolTarget();
    // Whether the agent's path (kept in path_, partial or not) reaches `target`:
    // the mover's rule. Only the chase accepts a partial one as well, when a
    // jammed door cut it (Follow).
    bool PathTo(const engine::Vec3& target);
    void Unsubscribe();
    // With the path to `target` partial: the jammed door whose far side leads on
    // to `target` (the shortest way round, one door deep), its kick point on
    // this side in `kickPoint`; nullptr when no jammed door explains the cut.
    Door* FindDoorOnTheWay(const engine::Vec3& target, engine::Vec3& kickPoint);

    MonsterState _state = MonsterState::Idle;
    engine::NavMeshPath path_;
    bool finishSubscribed_ = false;
    bool handAttached_ = false;
    std::vector<engine::Ref<Door>> doors_;  // the level's doors, gathered on first need
    bool doorsGathered_ = false;
    engine::Ref<Door> wayDoor_;
    engine::Vec3 kickPoint_{0, 0, 0};
    engine::Vec3 doorwayMiddle_{0, 0, 0};  // of wayDoor_, where the kick looks
    float doorSearchAge_ = 1e9f;           // [Units: s] since wayDoor_ was last chosen
};

// Index of a patrol room among `count`: uniform over 0 .. count - 2, so the
// last room is never drawn unless it is the only one (then 0). -1 for none.
int DrawPatrolIndex(int count);

}  // namespace game
