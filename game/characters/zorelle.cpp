/*
 * Drives the companion through her Agent: a follow routine started in Start, then a run to the
 * finish once MoveToFinish replaces it. Awake must find the Agent first, since following, run
 * effects and the rig lookup all go through it. Update only keeps the run effects in step with the
 * mover.
 */
#include "game/characters/zorelle.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/characters/player.h"
#include "game/characters/rotate_to.h"
#include "game/world/game_script.h"

namespace game {

// Gives nullptr when there is no level, and also when the level's companion is of another type.
Zorelle* Zorelle::OfLevel() {
    GameScript* level = GameScript::Instance.Get();
    return level ? dynamic_cast<Zorelle*>(level->zorelle.Get()) : nullptr;
}

void Zorelle::Awake() {
    _agent = gameObject()->GetComponent<Agent>();
    if (!_agent) engine::Log::Error("Zorelle '{}' has no Agent; she cannot follow", name());
}

void Zorelle::Start() {
    Player* player = Player::Instance.Get();
    if (_agent) _agent->CurrentRoom = player ? player->CurrentRoom : nullptr;
    // The rig builds its sway chain when it wakes, after the content was read,
    // so an unset reference is found on the model.
    if (!dynamicBone) dynamicBone = gameObject()->GetComponentInChildren<engine::SpringBone>(true);
    if (dynamicBone) dynamicBone->SetEnabled(false);
    // The handle guards against starting a second follow routine beside a running one.
    if (!ItFollow) ItFollow = StartRoutine(C_Follow());
}

void Zorelle::Update() {
    PlayRunEff();
}

engine::Routine Zorelle::C_Follow() {
    return FollowPlayer(_agent, distOfRun, kFollowDistance, fmt::format("Zorelle '{}'", name()));
}

void Zorelle::PlayRunEff() {
    // A mover that is waiting counts as standing, even with a pace set. The isPlaying checks below
    // keep this per-frame call from restarting effects that already run.
    const bool moving = _agent && _agent->moveType != MoveType::None && !_agent->IsWaiting();
    for (const auto& ref : runEff) {
        engine::ParticleSystem* fx = ref.Get();
        if (!fx) continue;
        if (moving && !fx->isPlaying())
            fx->Play();
        else if (!moving && fx->isPlaying())
            fx->Stop();
    }
}

void Zorelle::RotateTo(const engine::Vec3& target) {
    game::RotateTo(transform(), target);
}

void Zorelle::MoveToFinish(engine::GameObject* target) {
    // The follow loop ends first; left running, it could order a new move toward the player after
    // StopMove.
    StopRoutine(ItFollow);
    if (_agent) _agent->StopMove();
    StartRoutine(DoFinish(target));
}

// The target is a Ref taken by value, so the suspended routine keeps its own copy.
engine::Routine Zorelle::DoFinish(engine::Ref<engine::GameObject> target) {
    if (!_agent) co_return;
    _agent->SetSpeed(MoveType::Run);
    if (!target) {
        engine::Log::Warning("Zorelle '{}' was sent to no finish point", name());
        co_return;
    }
    // The position is read once, as the run starts; a finish point that moves later is not
    // tracked.
    co_await _agent->MoveToTarget(target->transform().position(), kFollowDistance);
    if (Stickmen* rig = GetStickmen()) rig->SetState(StickmanState::Dance);
}

engine::GameObject* Zorelle::WinFramingPoint() const {
    return camPos.Get();
}

void Zorelle::StopMove() {
    if (_agent) _agent->StopMove();
}

Stickmen* Zorelle::GetStickmen() const {
    return _agent ? _agent->stickmen.Get() : nullptr;
}

void Zorelle::Reflect(engine::Reflector& r) {
    r.Field("distOfRun", distOfRun);
    r.Field("dynamicBone", dynamicBone);
    r.Field("camPos", camPos);
    r.Field("runEff", runEff);
    r.Field("Gotcha", Gotcha);
    r.Field("IsCatch", IsCatch);
}

}  // namespace game
