// The monster's timed sequences: the scream, the catch and the door kick.
// Each is a routine of the monster; after every wait a target that may have
// gone (the companion, the door, the crate, the controller) is looked up again
// and the steps that touch a vanished one are skipped.

#include "engine/anim/spring_bone.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/tween/tween.h"
#include "game/audio/sound_manager.h"
#include "game/camera/game_camera.h"
#include "game/characters/input_reader.h"
#include "game/characters/monster.h"
#include "game/characters/monster_events.h"
#include "game/characters/zorelle.h"
#include "game/effects/effects_manager.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/game_script.h"

namespace game {

engine::Event<> MonsterEvents::OnSeePlayer;
engine::Event<MonsterType> MonsterEvents::OnScream;

namespace {

constexpr float kCutAwaySeconds = 1.0f;    // the sighting's camera cut-away
constexpr float kScreamSeconds = 4.0f;     // standing and screaming
constexpr float kCatchCameraSeconds = 20;  // the catch's cut-away (outlasts the level)
constexpr float kGrabSeconds = 0.6f;       // the reach before she is lifted
constexpr float kHangSeconds = 2.0f;       // hanging before the level is lost
constexpr float kKickWindUp = 0.7f;        // from the kick's start to the blow
constexpr float kKickRecover = 1.3f;       // from a shaking blow to the next kick test
constexpr float kCratePushDelay = 0.4f;    // from the breaking blow to the door's push
constexpr float kKickSettle = 0.6f;        // from the door's push to the end
constexpr float kCrateImpulse = 40;        // [Units: N·s] per unit of push direction
constexpr float kDoorImpulse = 100;        // [Units: N·s]
constexpr float kShakeScale = 2;           // [Units: m] of the random shake vector
constexpr float kShakeSeconds = 0.3f;
constexpr int kShakeVibrato = 10;
constexpr float kHitEffectHeight = 2;  // [Units: m] above the door's position

// The shake is for the eye: it moves the model drawn under a body (its first
// child with a renderer), never a body. A punched body would be teleported
// into the door, the walls and the floor, thrown back out by the contacts and
// carried out of the door's volumes, so the shake itself would free the jam.
// An object without such a child shakes only when it has no body.
engine::Transform* ShakenModel(engine::GameObject& o) {
    for (int i = 0; i < o.childCount(); ++i)
        if (o.GetChild(i)->GetComponent<engine::MeshRenderer>()) return &o.GetChild(i)->transform();
    return o.GetComponent<engine::RigidBody>() ? nullptr : &o.transform();
}

// One blow on the door: the hit sound and, at the door, the hit effect.
void Blow(const engine::Ref<Door>& door) {
    SoundManager::RaisePlayOnce(SoundType::hit_Door);
    if (Door* d = door.Get())
        EffectsManager::RaisePlay(EffectsManager::EffectType::Hit,
                                  d->transform().position() + engine::math::Up * kHitEffectHeight,
                                  nullptr);
}

}  // namespace

engine::Routine Monster::DoSeePlayer(bool showCamera, float delay) {
    co_await engine::WaitForSeconds{delay};
    GameScript* level = GameScript::Instance.Get();
    if (showCamera && level)
        if (GameCamera* cam = level->gameCamera.Get())
            cam->ShowOtherTarget(transform().position(), kCutAwaySeconds);
    if (MonsterEvents::OnSeePlayer.HasSubscribers()) MonsterEvents::OnSeePlayer.Invoke();
    Zorelle* zorelle = Zorelle::OfLevel();
    if (zorelle) zorelle->Gotcha = true;
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->ResetPath();
    if (zorelle) RotateTo(zorelle->transform().position());
    SetState(MonsterState::Scream);
    if (showCamera && MonsterEvents::OnScream.HasSubscribers())
        MonsterEvents::OnScream.Invoke(Type);
    SoundManager::RaiseStop(SoundType::MainMelody);
    SoundManager::RaiseStop(SoundType::MainMelody2);
    SoundManager::RaisePlayContinuous(SoundType::Chase, [] { return true; });
    SoundManager::RaisePlayOnce(SoundType::MonsterScream1);
    engine::Log::Info("Monster: AaaGgGGrrRR!!!!");
    co_await engine::WaitForSeconds{kScreamSeconds};
    SetState(MonsterState::Follow);
}

engine::Routine Monster::DoCatchZorelle() {
    Zorelle* zorelle = Zorelle::OfLevel();
    // Caught by another monster already: this one only stands.
    if (!zorelle || zorelle->IsCatch) co_return;
    zorelle->IsCatch = true;
    const engine::Ref<Zorelle> caught(zorelle);
    Stickmen* herRig = zorelle->GetStickmen();
    const engine::Ref<engine::GameObject> rigObject(herRig ? herRig->gameObject() : nullptr);
    zorelle->StopMove();
    zorelle->StopAllRoutines();
    if (GameScript* level = GameScript::Instance.Get())
        if (GameCamera* cam = level->gameCamera.Get())
            cam->ShowOtherTarget(transform().position(), kCatchCameraSeconds);
    if (InputReader* input = InputReader::Current()) input->StopReading();
    RotateTo(zorelle->transform().position());
    if (Stickmen* rig = stickmen.Get()) rig->SetState(StickmanState::Attack);

    co_await engine::WaitForSeconds{kGrabSeconds};
    // Only her rig goes up; her root, with its mover, stays where she stood.
    if (engine::GameObject* lifted = rigObject.Get())
        if (engine::GameObject* point = hand.Get()) lifted->SetParent(point, true);

    co_await engine::NextFrame{};
    if (engine::GameObject* lifted = rigObject.Get()) {
        if (lifted->parent() == hand.Get()) {
            lifted->transform().SetLocalPosition(kCatchOffset);
            lifted->transform().SetLocalRotation(engine::math::Euler(kCatchEuler));
        }
        if (Stickmen* rig = lifted->GetComponent<Stickmen>()) rig->SetState(StickmanState::Leg);
    }
    if (Zorelle* z = caught.Get())
        if (engine::SpringBone* sway = z->dynamicBone.Get()) sway->SetEnabled(true);

    co_await engine::WaitForSeconds{kHangSeconds};
    if (GameScript* level = GameScript::Instance.Get()) level->LoseGame();
    co_await engine::NextFrame{};
}

engine::Routine Monster::DoAttackToDoor(engine::Ref<Door> door) {
    if (engine::NavMeshAgent* agent = _agent.Get()) agent->ResetPath();
    const MonsterState before = _state;
    SetState(MonsterState::KickDoor);
    const engine::Ref<BlockItem> item = door ? door->blockItem : engine::Ref<BlockItem>();
    // Toward the crate, lifted: the vertical part doubled, not normalised again.
    // With no crate recorded the door itself gives the direction.
    engine::Vec3 push{0, 0, 0};
    {
        engine::Vec3 toward{0, 0, 0};
        if (BlockItem* crate = item.Get())
            toward = crate->transform().position() - transform().position();
        else if (Door* d = door.Get())
            toward = d->transform().position() - transform().position();
        if (glm::dot(toward, toward) > 1e-12f) push = glm::normalize(toward);
        push.y *= 2;
    }

    int kicks = 0;
    for (;;) {
        Door* d = door.Get();
        if (!d || !d->IsLock) break;
        ++kicks;
        if (Stickmen* rig = stickmen.Get()) rig->SetState(StickmanState::Hit_Door);
        co_await engine::WaitForSeconds{kKickWindUp};
        Blow(door);
        const engine::Vec3 shake = engine::Random::insideUnitSphere() * kShakeScale;
        BlockItem* crate = item.Get();
        Door* shaken = door.Get();
        for (engine::GameObject* o :
             {crate ? crate->gameObject() : nullptr, shaken ? shaken->gameObject() : nullptr})
            if (engine::Transform* model = o ? ShakenModel(*o) : nullptr)
                engine::tween::PunchPosition(*model, shake, kShakeSeconds, kShakeVibrato, 1.0f,
                                             false);
        co_await engine::WaitForSeconds{kKickRecover};
        if (Stickmen* rig = stickmen.Get()) rig->SetState(StickmanState::Idle);
        if (kicks > 1) break;
    }

    // The breaking kick: the animation starts again from its beginning.
    if (Stickmen* rig = stickmen.Get()) {
        rig->SetState(StickmanState::Idle);
        rig->SetState(StickmanState::Hit_Door);
    }
    co_await engine::WaitForSeconds{kKickWindUp};
    Blow(door);
    if (Door* d = door.Get()) {
        d->isKick = true;
        d->UnBlockDoor();
    }
    if (BlockItem* crate = item.Get())
        if (engine::RigidBody* body = crate->rb.Get())
            body->AddForce(push * kCrateImpulse, engine::ForceMode::Impulse);
    co_await engine::WaitForSeconds{kCratePushDelay};
    if (Door* d = door.Get())
        if (engine::RigidBody* body = d->rb.Get())
            body->AddForce(push * kDoorImpulse, engine::ForceMode::Impulse);
    co_await engine::WaitForSeconds{kKickSettle};
    SetState(before);
    if (Door* d = door.Get()) d->isKick = false;
    itAttackDoor.Reset();
    ItSeePlayer.Reset();
}

}  // namespace game
