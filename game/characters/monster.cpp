#include "game/characters/monster.h"

#include <glm/gtx/norm.hpp>

#include "engine/anim/skeleton.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "game/characters/player.h"
#include "game/characters/rotate_to.h"
#include "game/characters/zorelle.h"
#include "game/world/door.h"
#include "game/world/game_script.h"
#include "game/world/room.h"

namespace game {

int DrawPatrolIndex(int count) {
    if (count <= 0) return -1;
    // The upper bound leaves the last room out; a range of one room is empty
    // and gives its lower end, the only room.
    return engine::Random::Range(0, count - 1);
}

void Monster::Awake() {
    _agent = gameObject()->GetComponent<engine::NavMeshAgent>();
    if (engine::NavMeshAgent* agent = _agent.Get())
        agent->SetSpeed(walkSpeed);
    else
        engine::Log::Error("Monster '{}' has no NavMeshAgent; it cannot move", name());
    if (!CurrentRoom)
        if (GameScript* level = GameScript::Instance.Get())
            CurrentRoom = level->GetClosestRoom(transform().position(), nullptr);
}

void Monster::Start() {
    if (GameScript* level = GameScript::Instance.Get()) _patruleRoom = level->GetRoomForPatrule();
    const bool patrols = DrawPatrolTarget();
    // The rig builds its bones when it wakes, after the content's references
    // were read, so the hand point is authored on the rig's root and moves onto
    // the hand bone here, keeping its authored offset.
    if (engine::GameObject* point = hand.Get(); point && stickmen && !handAttached_) {
        engine::GameObject* rigRoot = stickmen->gameObject();
        auto* skeleton = rigRoot->GetComponent<engine::Skeleton>();
        const int bone = skeleton ? skeleton->FindBone(kHandBone) : -1;
        if (point->parent() == rigRoot && bone >= 0) {
            point->SetParent(skeleton->bone(bone), false);
            handAttached_ = true;
        }
    }
    if (patrols) {
        SetState(MonsterState::Patrule);
    } else {
        engine::Log::Warning("Monster '{}' has no patrol rooms; it stands where it is", name());
        SetState(MonsterState::Idle);
    }
    itWork = StartRoutine(DoWork());
    GameScript::OnFinishGame.Add(this, &Monster::StopWork);
    finishSubscribed_ = true;
}

void Monster::Unsubscribe() {
    if (finishSubscribed_) GameScript::OnFinishGame.Remove(this, &Monster::StopWork);
    finishSubscribed_ = false;
}

void Monster::OnDisable() {
    Unsubscribe();
}

void Monster::OnDestroy() {
    Unsubscribe();
}

void Monster::OnTriggerEnter(engine::Collider& other) {
    // The room change is taken here, on the monster's side of the trigger
    // pair, rather than in the room's handler: the world sits below the
    // characters and sees a monster only as its MonsterRole, so a room cannot
    // call ChangeRoom. The physics reports an entry to both sides in the same
    // step, so the monster learns its room in the same frame either way; the
    // player and the movers take theirs the same way.
    if (!other.isTrigger()) return;
    if (Room* room = other.gameObject()->GetComponent<Room>()) ChangeRoom(room);
}

void Monster::SetState(MonsterState value) {
    _state = value;
    Stickmen* rig = stickmen.Get();
    switch (value) {
        case MonsterState::Idle:
            if (rig) rig->SetState(StickmanState::Idle);
            ShowMoveSmoke(false);
            break;
        case MonsterState::Patrule:
            if (rig) rig->SetState(StickmanState::Walk);
            ShowMoveSmoke(true);
            break;
        case MonsterState::Follow:
            if (rig) rig->SetState(StickmanState::Run);
            ShowMoveSmoke(true);
            break;
        case MonsterState::Scream:
            if (rig) rig->SetState(StickmanState::Scream);
            ShowMoveSmoke(false);
            break;
        case MonsterState::Attack:
            ShowMoveSmoke(false);
            if (!ItCatchZorelle) ItCatchZorelle = StartRoutine(DoCatchZorelle());
            break;
        case MonsterState::KickDoor:
            break;
    }
}

engine::Routine Monster::DoWork() {
    for (;;) {
        GameScript* level = GameScript::Instance.Get();
        if (!level || !level->IsPlaying) co_return;
        if (Stickmen* rig = stickmen.Get()) {
            // Whatever the clips do, the model stays centred on the agent.
            rig->transform().SetLocalPosition({0, 0, 0});
            rig->transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
        }
        switch (_state) {
            case MonsterState::Follow:
                Follow();
                break;
            case MonsterState::Patrule:
                Patrule();
                break;
            case MonsterState::Idle:
                Idle();
                break;
            case MonsterState::Scream:
            case MonsterState::Attack:
            case MonsterState::KickDoor:
                break;
        }
        CheckDoor();
        co_await engine::NextFrame{};
    }
}

void Monster::RotateTo(const engine::Vec3& target) {
    game::RotateTo(transform(), target);
}

bool Monster::DrawPatrolTarget() {
    const int index = DrawPatrolIndex(static_cast<int>(_patruleRoom.size()));
    if (index < 0) return false;
    // A room destroyed since the list was made keeps the old target.
    if (Room* room = _patruleRoom[static_cast<size_t>(index)].Get())
        patruleTarget = room->transform().position();
    return true;
}

bool Monster::PathTo(const engine::Vec3& target) {
    engine::NavMeshAgent* agent = _agent.Get();
    if (!agent) return false;
    // The mover's rule: a calculation succeeds when its path reaches the target.
    return agent->CalculatePath(target, path_);
}

void Monster::Idle() {
    _timeStay += engine::Time::deltaTime();
    if (_timeStay <= _timeMustStay) return;
    _timeMustStay = static_cast<float>(engine::Random::Range(1, 5));
    _timeStay = 0;
    // Without patrol rooms the monster stands on, still sensing.
    if (DrawPatrolTarget()) SetState(MonsterState::Patrule);
}

void Monster::Patrule() {
    engine::NavMeshAgent* agent = _agent.Get();
    if (PathTo(patruleTarget)) agent->SetDestination(patruleTarget);
    if (glm::distance(patruleTarget, transform().position()) < kPatrolArrival) {
        SetState(MonsterState::Idle);
        if (agent) agent->ResetPath();
    }
}

void Monster::Follow() {
    Zorelle* zorelle = Zorelle::OfLevel();
    if (!zorelle) return;
    const engine::Vec3 self = transform().position();
    engine::Vec3 chase = zorelle->transform().position();
    chase.y = self.y;
    const bool reaches = PathTo(chase);
    // On top of the rule, the chase: a path cut short by a jammed door counts
    // too, toward the door, which the monster then kicks open.
    engine::Vec3 kick;
    Door* door = !reaches && path_.status == engine::NavMeshPathStatus::PathPartial
                     ? FindDoorOnTheWay(chase, kick)
                     : nullptr;
    if (reaches || door) {
        if (!door) {
            wayDoor_.Reset();
            _agent->SetDestination(chase);
        } else {
            // A partial path ends wherever the mesh comes nearest the companion,
            // rarely at the door: the monster walks to the door to kick it.
            if (glm::distance(_agent->destination(), kick) > 0.1f || !_agent->hasPath())
                _agent->SetDestination(kick);
            if (glm::distance(kick, self) < kKickPointArrival) RotateTo(doorwayMiddle_);
        }
    }
    if (glm::distance(chase, self) < distCatch && SeeZorelle()) {
        SetState(MonsterState::Attack);
        if (engine::NavMeshAgent* agent = _agent.Get()) agent->ResetPath();
    }
}

void Monster::StopWork() {
    engine::RoutineHandle work = itWork;
    StopRoutine(work);
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->ResetPath();
    Unsubscribe();
    if (_state != MonsterState::Attack)
        if (Stickmen* rig = stickmen.Get()) rig->SetState(StickmanState::Scream);
}

void Monster::CheckDoor() {
    dpsChackDoor += engine::Time::deltaTime();
    if (!(dpsChackDoor > kDoorCheckInterval)) return;
    dpsChackDoor = 0;
    const auto hit = engine::Physics::Raycast(
        transform().position() + engine::math::Up * kEyeHeight, transform().forward(),
        kDoorRayLength, engine::Layers::GetMask({"Block"}));
    if (!hit) return;
    Door* door = hit->collider->gameObject()->GetComponent<Door>();
    if (door && door->IsLock && !itAttackDoor) itAttackDoor = StartRoutine(DoAttackToDoor(door));
}

void Monster::PlayerCheck(engine::Collider& other) {
    engine::GameObject* who = other.gameObject();
    if ((!who->GetComponent<Zorelle>() && !who->GetComponent<Player>()) || ItSeePlayer) return;
    if (SeePlayer()) ItSeePlayer = StartRoutine(DoSeePlayer(true, 0));
    if (!ItSeePlayer && SeeZorelle()) ItSeePlayer = StartRoutine(DoSeePlayer(true, 0));
}

namespace {
// The first collider on `mask` along the ray from the monster's eyes toward
// the target's feet-level position is the target's own object.
bool InSight(const engine::Transform& self, const engine::GameObject* target, uint32_t mask) {
    if (!target) return false;
    const engine::Vec3 dir = target->transform().position() - self.position();
    if (glm::length2(dir) < 1e-12f) return false;
    const auto hit =
        engine::Physics::Raycast(self.position() + engine::math::Up * Monster::kEyeHeight, dir,
                                 engine::Physics::kInfinity, mask);
    return hit && hit->collider->gameObject() == target;
}
}  // namespace

bool Monster::SeePlayer() const {
    Player* player = Player::Instance.Get();
    return InSight(transform(), player ? player->gameObject() : nullptr,
                   engine::Layers::GetMask({"Block", "Hand"}));
}

bool Monster::SeeZorelle() const {
    Zorelle* zorelle = Zorelle::OfLevel();
    return InSight(transform(), zorelle ? zorelle->gameObject() : nullptr,
                   engine::Layers::GetMask({"Block", "Zorelle"}));
}

void Monster::ChangeRoom(Room* room) {
    if (room == CurrentRoom.Get()) return;
    CurrentRoom = room;
    if (_state != MonsterState::Follow) return;
    if (++curRunningRoom >= CountRunningRoom) {
        curRunningRoom = 0;
        ItSeePlayer = StartRoutine(DoSeePlayer(false, 1.5f));
    }
}

void Monster::ShowMoveSmoke(bool s) {
    for (const auto& ref : SmokeMove) {
        engine::ParticleSystem* fx = ref.Get();
        if (!fx) continue;
        if (s && !fx->isPlaying())
            fx->Play();
        else if (!s)
            fx->Stop();
    }
}

void Monster::Reflect(engine::Reflector& r) {
    r.Field("stickmen", stickmen);
    r.Field("walkSpeed", walkSpeed);
    r.Field("runSpeed", runSpeed);
    r.Field("distCatch", distCatch);
    r.Field("CountRunningRoom", CountRunningRoom);
    r.Field("Type", Type);
    r.Field("_patruleRoom", _patruleRoom);
    r.Field("_state", _state);
    r.Field("hand", hand);
    r.Field("SmokeMove", SmokeMove);
    r.Field("CurrentRoom", CurrentRoom);
    r.Field("patruleTarget", patruleTarget);
    r.Field("_timeStay", _timeStay);
    r.Field("_timeMustStay", _timeMustStay);
    r.Field("dpsChackDoor", dpsChackDoor);
    r.Field("curRunningRoom", curRunningRoom);
}

}  // namespace game
