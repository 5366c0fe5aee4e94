/*
 * Keeps the exit locked until the key is taken, then turns the companion's entry into the win.
 * Start locks and subscribes only if the level controller already holds a key, so
 * GameScript::Start, which looks the key up, has to run first. The trigger handler tests the lock
 * before anything else, and the win path runs once.
 */
#include "game/world/finish_door.h"

#include "game/effects/effects_manager.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "game/world/figure_roles.h"
#include "game/world/game_script.h"
#include "game/world/key.h"
#include "game/world/level_camera.h"
#include "game/world/level_ui.h"

namespace game {

void FinishDoor::LockDoor() {
    isLockDoor = true;
    SetLeafKinematic(true);
}

// Drops only the key subscription; the one on OnFinishGame stays until Release.
void FinishDoor::UnLockDoor() {
    isLockDoor = false;
    Key::OnPickUpKey.Remove(this, &FinishDoor::UnLockDoor);
    SetLeafKinematic(false);
}

// Also runs when a subscription is already gone or was never made, as in a level without a key, so
// Remove must accept an absent handler.
void FinishDoor::Release() {
    Key::OnPickUpKey.Remove(this, &FinishDoor::UnLockDoor);
    GameScript::OnFinishGame.Remove(this, &FinishDoor::Release);
}

void FinishDoor::SetLeafKinematic(bool kinematic) {
    engine::GameObject* leaf = door.Get();
    engine::RigidBody* body = leaf ? leaf->GetComponent<engine::RigidBody>() : nullptr;
    if (body) body->SetIsKinematic(kinematic);
}

void FinishDoor::Reflect(engine::Reflector& r) {
    r.Field("door", door);
    r.Field("FinishPoint", FinishPoint);
    r.Field("isLockDoor", isLockDoor);
    r.Field("isFinish", isFinish);
    r.Field("showMustKey", showMustKey);
}

void FinishDoor::Start() {
    GameScript* level = GameScript::Instance.Get();
    if (!level || !level->key) return;
    LockDoor();
    Key::OnPickUpKey.Add(this, &FinishDoor::UnLockDoor);
    GameScript::OnFinishGame.Add(this, &FinishDoor::Release);
}

// The static events outlive the level: a door left behind (the player went to
// the shop before finishing) must not stay subscribed.
void FinishDoor::OnDestroy() {
    Release();
}

void FinishDoor::OnTriggerEnter(engine::Collider& other) {
    GameScript* level = GameScript::Instance.Get();
    // No role is tested here: anyone entering sets off the reminder. An entry made while locked
    // never wins, so the companion has to enter again after the unlock.
    if (isLockDoor) {
        if (showMustKey) return;
        LevelUI* ui = level ? level->UI.Get() : nullptr;
        engine::GameObject* icon = ui ? ui->MissingKeyIcon() : nullptr;
        if (!icon) return;
        // Set only once an icon is found. The end of the pulse is what clears it, so setting it
        // earlier would silence the reminder for good when there is no icon.
        showMustKey = true;
        engine::Ref<FinishDoor> self(this);
        engine::tween::PunchScale(icon->transform(), {1.1f, 1.1f, 1.1f}, 0.7f, 1, 1.0f)
            .OnComplete([self] {
                if (FinishDoor* d = self.Get()) d->showMustKey = false;
            });
        return;
    }
    if (isFinish) return;
    CompanionRole* companion = other.gameObject()->GetComponent<CompanionRole>();
    if (!companion) return;
    isFinish = true;
    FrameCompanionWin(companion->WinFramingPoint());
    companion->MoveToFinish(FinishPoint.Get());
    // Without a level controller the companion still walks off and the burst plays, but no level
    // is ended.
    if (level) level->WinGame();
    // The burst marks the exit the moment she reaches it.
    EffectsManager::RaisePlay(EffectsManager::EffectType::FinEffect, transform().position());
    engine::Log::Info("Finish!");
}

}  // namespace game
