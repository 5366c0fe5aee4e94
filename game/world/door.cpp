#include "game/world/door.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "game/audio/sound_manager.h"
#include "game/world/block_item.h"
#include "game/world/door_collider.h"

namespace game {

bool Door::canLock(float d) const {
    // Local angles read back in 0..360: a door resting just past shut on the
    // near side reads 359.x, which the plain difference would call wide open.
    const float swing =
        std::fabs(engine::math::DeltaAngle(startRotate.x, transform().localEulerAngles().x));
    return swing < d;
}

void Door::BlockDoor() {
    if (!canLock(kLockAngle)) return;
    if (engine::RigidBody* body = rb.Get()) body->SetIsKinematic(true);
    IsLock = true;
    SetObstacle(true);
}

void Door::UnBlockDoor() {
    IsLock = false;
    if (engine::RigidBody* body = rb.Get()) body->SetIsKinematic(false);
    SetObstacle(false);
}

void Door::SetObstacle(bool on) {
    // The jammed leaf cuts the doorway out of the nav mesh, so the companion
    // and the monsters plan around it (or as close as it lets them).
    if (auto* obstacle = gameObject()->GetComponent<engine::NavMeshObstacle>())
        if (obstacle->enabled() != on) obstacle->SetEnabled(on);
}

DoorCollider* Door::getOtherCollider(const DoorCollider* collider) const {
    return collider == doorCollider1.Get() ? doorCollider2.Get() : doorCollider1.Get();
}

void Door::TriggerObject(DoorCollider* collider) {
    if (!collider) return;
    DoorCollider* other = getOtherCollider(collider);
    const bool otherHasItems = other && other->HaveBlockItems();
    // 1. A crate on either side jams.
    if (collider->HaveBlockItems() || otherHasItems) {
        BlockItem* item = collider->GetBlockItem();
        if (!item && other) item = other->GetBlockItem();
        blockItem = item;
        BlockDoor();
    }
    // 2. No crate anywhere frees.
    if (!collider->HaveBlockItems() && !otherHasItems) {
        blockItem.Reset();
        UnBlockDoor();
    }
    // 3. A monster beside this side's crate frees, unless the far side has one.
    if (collider->HaveBlockItems() && collider->HaveMonsters() && !otherHasItems) {
        blockItem.Reset();
        UnBlockDoor();
    }
    // 4. So does the player.
    if (collider->HavePlayer() && collider->GetBlockItem() && !otherHasItems) {
        blockItem.Reset();
        UnBlockDoor();
    }
}

void Door::Start() {
    for (DoorCollider* c : {doorCollider1.Get(), doorCollider2.Get()})
        if (c) c->door = this;
    if (!doorCollider1 || !doorCollider2)
        engine::Log::Warning(
            "Door '{}' lacks a trigger volume on one side; it cannot be jammed "
            "from there",
            name());
    rb = gameObject()->GetComponent<engine::RigidBody>();
    startRotate = transform().localEulerAngles();
    SetObstacle(IsLock);
    // A level's first physics step runs before first frames, so what stood in
    // a volume at the start was registered while the volume had no door yet.
    for (DoorCollider* c : {doorCollider1.Get(), doorCollider2.Get()})
        if (c && (c->HaveBlockItems() || c->HaveMonsters() || c->HavePlayer())) TriggerObject(c);
}

void Door::LateUpdate() {
    if (doorState == DoorState::Close && !canLock(kSoundAngle)) {
        doorState = DoorState::Open;
        SoundManager::RaisePlayOnce(SoundType::DoorOpen);
    } else if (doorState == DoorState::Open && canLock(kSoundAngle)) {
        doorState = DoorState::Close;
        SoundManager::RaisePlayOnce(SoundType::DoorClose);
    }
}

void Door::Reflect(engine::Reflector& r) {
    r.Field("rb", rb);
    r.Field("doorCollider1", doorCollider1);
    r.Field("doorCollider2", doorCollider2);
    r.Field("blockItem", blockItem);
    r.Field("doorState", doorState);
    r.Field("IsLock", IsLock);
    r.Field("isKick", isKick);
    r.Field("startRotate", startRotate);
}

}  // namespace game
