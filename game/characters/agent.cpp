/*
 * Moves a figure with one routine at a time: MoveToTarget or MoveToRoom starts C_MoveToTarget,
 * which asks for a path again each frame until the figure arrives or its pace becomes None. The
 * pace in moveType is shared by the nav agent's speed, the rig and the routine's exit test.
 * Arriving or stopping sets it to None, so each new move needs SetSpeed with Walk or Run first.
 * FollowPlayer does exactly that, chaining moves towards the player's latest position.
 */
#include "game/characters/agent.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/physics/collider.h"
#include "game/characters/player.h"
#include "game/world/game_script.h"
#include "game/world/room.h"

namespace game {

void Agent::Awake() {
    _agent = gameObject()->GetComponent<engine::NavMeshAgent>();
    if (_agent)
        _agent->SetSpeed(walkSpeed);
    else
        engine::Log::Error("The mover on '{}' has no NavMeshAgent; it cannot move", name());
    if (!CurrentRoom && GameScript::Instance)
        CurrentRoom = GameScript::Instance->GetClosestRoom(transform().position(), nullptr);
}

void Agent::OnTriggerEnter(engine::Collider& other) {
    if (Room* room = other.gameObject()->GetComponent<Room>()) CurrentRoom = room;
}

void Agent::SetSpeed(MoveType type) {
    moveType = type;
    if (!_agent) return;
    if (type == MoveType::Run)
        _agent->SetSpeed(runSpeed);
    else if (type == MoveType::Walk)
        _agent->SetSpeed(walkSpeed);
}

void Agent::AnimRun() {
    if (!stickmen) return;
    if (moveType == MoveType::Walk)
        stickmen->SetState(StickmanState::Walk);
    else if (moveType == MoveType::Run)
        stickmen->SetState(StickmanState::Run);
}

void Agent::AnimIdle() {
    moveType = MoveType::None;
    if (stickmen) stickmen->SetState(StickmanState::Idle);
}

engine::RoutineHandle Agent::MoveToTarget(const engine::Vec3& target, float dist) {
    if (_moveCor) {
        // Stopping must not clear _moveCor: the new move's handle replaces it below.
        engine::RoutineHandle old = _moveCor;
        StopRoutine(old);
    }
    // The first step runs inside StartRoutine. A target already within `dist` therefore resets
    // _moveCor first, and this assignment then stores the handle of the ended move.
    _moveCor = StartRoutine(C_MoveToTarget(target, dist));
    return _moveCor;
}

engine::RoutineHandle Agent::MoveToRoom(Room* toRoom) {
    if (_moveCor) return _moveCor;
    if (!toRoom) {
        engine::Log::Warning("The mover on '{}' was sent to no room", name());
        return {};
    }
    _moveCor = StartRoutine(C_MoveToTarget(toRoom->transform().position(), 1.0f));
    return _moveCor;
}

engine::Routine Agent::C_MoveToTarget(engine::Vec3 target, float dist) {
    AnimRun();
    waiting_ = false;
    // Levelling the target keeps height out of the arrival test: on flat ground at height 0, a
    // target 3 m up with `dist` 1 could never count as reached.
    target.y = transform().position().y;
    engine::NavMeshPath path;
    for (;;) {
        if (glm::distance(target, transform().position()) <= dist) {
            if (_agent) _agent->ResetPath();
            _moveCor.Reset();
            waiting_ = false;
            AnimIdle();
            co_return;
        }
        if (stickmen) {
            // The clips may drift the model; keep it centred on the mover.
            engine::Transform& model = stickmen->transform();
            model.SetLocalPosition({0, 0, 0});
            model.SetLocalRotation(engine::Quat(1, 0, 0, 0));
        }
        if (_agent && _agent->CalculatePath(target, path)) {
            _agent->SetDestination(target);
            if (waiting_) {
                waiting_ = false;
                AnimRun();
            }
        } else if (_agent && !waiting_ && glm::length(_agent->velocity()) < kStandingSpeed) {
            // No way on: standing still with running legs looks broken, so the
            // figure waits where it is until a path exists again.
            waiting_ = true;
            _agent->ResetPath();
            if (stickmen) stickmen->SetState(StickmanState::Idle);
        }
        // An outside AnimIdle or SetSpeed(None) ends the move here. The test comes after the path
        // step, so a move started with None may still set a destination before it ends.
        if (moveType == MoveType::None) {
            waiting_ = false;
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

void Agent::StopMove() {
    waiting_ = false;
    if (_agent) _agent->ResetPath();
    AnimIdle();
    if (_moveCor) {
        engine::RoutineHandle held = _moveCor;
        StopRoutine(held);
    }
}

void Agent::Reflect(engine::Reflector& r) {
    r.Field("stickmen", stickmen);
    r.Field("walkSpeed", walkSpeed);
    r.Field("runSpeed", runSpeed);
    r.Field("rotSpeed", rotSpeed);
    r.Field("moveType", moveType);
}

engine::Routine FollowPlayer(engine::Ref<Agent> agent, const float& distOfRun, float followDistance,
                             std::string who) {
    for (;;) {
        // Looked up afresh on each pass, since any of them may be destroyed while a move is
        // awaited.
        GameScript* level = GameScript::Instance.Get();
        if (!level || !level->IsPlaying) co_return;
        Player* player = Player::Instance.Get();
        Agent* a = agent.Get();
        if (!player || !a) {
            engine::Log::Warning("{} has no player to follow", who);
            co_return;
        }
        const engine::Vec3 target = player->transform().position();
        const float d = glm::distance(target, a->transform().position());
        // With `distOfRun` at 10, a gap of 12 m runs and exactly 10 m walks; the pace is not
        // chosen again until this move ends.
        a->SetSpeed(d > distOfRun ? MoveType::Run : MoveType::Walk);
        co_await a->MoveToTarget(target, followDistance);
        // Within `followDistance` the move ends in its first step, so without this wait the loop
        // could spin inside one frame.
        co_await engine::NextFrame{};
    }
}

}  // namespace game
