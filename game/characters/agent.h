#pragma once
// The navigation mover: walks a figure over the level's nav mesh to a point,
// one move at a time as a routine whose handle it keeps, and keeps the figure's
// rig in step (Walk or Run while moving, Idle once arrived or stopped). The
// companion and the follower stand on one and only pick where to go and how
// fast.
//
// Lives on the figure's root object beside its engine::NavMeshAgent; the rig
// (stickmen) sits on a child object, which every step of a move re-centres.

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/nav/nav_mesh_agent.h"
#include "game/characters/move_type.h"
#include "game/characters/stickmen.h"

namespace game {

class Room;

class Agent : public engine::Component {
  public:
    engine::Ref<Stickmen> stickmen;  // the figure's rig on a child object; authored
    float walkSpeed = 5;             // [Units: m/s]
    float runSpeed = 10;             // [Units: m/s]
    float rotSpeed = 180;            // kept for the content; the nav agent turns the figure
    engine::RoutineHandle _moveCor;  // the current or last move; empty before the first
    // The room the figure is in: the room volume it entered last, set at start
    // by the followers, else by the closest room when created. May be empty.
    engine::Ref<Room> CurrentRoom;
    engine::Ref<engine::NavMeshAgent> _agent;  // the nav agent on the same object
    MoveType moveType = MoveType::None;

    // Takes the nav agent (at walkSpeed) and, without a room yet, the level's
    // closest room.
    void Awake() override;
    // A room's trigger volume becomes CurrentRoom, with no further notice.
    void OnTriggerEnter(engine::Collider& other) override;

    // The pace of the current and the next move: the nav agent's speed at once
    // (None leaves it), the rig at the start of the next move.
    void SetSpeed(MoveType type);
    // Stops any move under way and starts one to `target` that ends within
    // `dist` metres. Its first step runs inside this call; the returned handle
    // can be awaited until the move has ended.
    engine::RoutineHandle MoveToTarget(const engine::Vec3& target, float dist);
    // A move to the room object's position ending within 1 m; while a handle is
    // held (even of an ended or stopped move) returns it and starts nothing.
    engine::RoutineHandle MoveToRoom(Room* toRoom);
    // The move routine, started only through MoveToTarget and MoveToRoom. The
    // target's height becomes the figure's for the whole move. While no path
    // reaches the target (a jammed door between) and the figure has come to a
    // stand, it waits: rig Idle, no destination, the pace kept; a path found
    // again walks on with the pace's rig.
    engine::Routine C_MoveToTarget(engine::Vec3 target, float dist);
    // The move under way waits for a way to its target (see C_MoveToTarget).
    bool IsWaiting() const { return waiting_; }
    // Stops the figure where it stands and idles; keeps the handle.
    void StopMove();
    // The rig shows the moving pace (Walk or Run; None changes nothing).
    void AnimRun();
    // Pace None, rig Idle.
    void AnimIdle();

    void Reflect(engine::Reflector& r) override;

  private:
    // [Units: m/s] slower than this the figure stands (a blocked path's end).
    static constexpr float kStandingSpeed = 0.2f;
    bool waiting_ = false;
};

// Walks `agent` after the player while the level plays: one move at a time to
// where the player stands, ending `followDistance` [Units: m] short, running
// while farther than `distOfRun` [Units: m] (read at each move, so its owner
// may change it; it must outlive the routine, as a field of the component
// running it does). Ends when the level stops playing or is gone; without a
// player or a mover it logs "<who> has no player to follow" and ends.
engine::Routine FollowPlayer(engine::Ref<Agent> agent, const float& distOfRun, float followDistance,
                             std::string who);

}  // namespace game
