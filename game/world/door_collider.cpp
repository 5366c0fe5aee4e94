/*
 * Keeps track of who is inside one trigger volume and has the door judge its jam again. Entries
 * and the first few stay reports pass through Register, which refuses a crate or monster already
 * listed on either side; exits take it off the list. Until the door's first frame sets the door
 * reference, registrations are kept but no one is told.
 */
#include "game/world/door_collider.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/world/block_item.h"
#include "game/world/door.h"

namespace game {

namespace {
template <class T>
bool Listed(const std::vector<engine::Ref<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(),
                       [item](const engine::Ref<T>& r) { return r.Get() == item; });
}
template <class T>
void RemoveFirst(std::vector<engine::Ref<T>>& list, const T* item) {
    auto it = std::find_if(list.begin(), list.end(),
                           [item](const engine::Ref<T>& r) { return r.Get() == item; });
    // Erasing one entry is enough, as Register lists an item at most once; an item refused on
    // entry is simply not found.
    if (it != list.end()) list.erase(it);
}
}  // namespace

bool DoorCollider::HavePlayer() const {
    return static_cast<bool>(player);
}

// Looks at the front entry alone, so it can return nullptr while HaveBlockItems is true; callers
// must test the result.
BlockItem* DoorCollider::GetBlockItem() const {
    return blockItems.empty() ? nullptr : blockItems.front().Get();
}

bool DoorCollider::HaveCloneBlock(const BlockItem* block) const {
    return Listed(blockItems, block);
}

bool DoorCollider::HaveCloneMonster(const MonsterRole* monster) const {
    return Listed(monsters, monster);
}

bool DoorCollider::HaveCloneBlockInOtherCollider(const BlockItem* block) const {
    const Door* d = door.Get();
    const DoorCollider* other = d ? d->getOtherCollider(this) : nullptr;
    // The `other != this` test matters when both of the door's fields hold the same volume: its
    // own entries would otherwise pass for the far side's.
    return other && other != this && other->HaveCloneBlock(block);
}

bool DoorCollider::HaveCloneMonsterInOtherCollider(const MonsterRole* monster) const {
    const Door* d = door.Get();
    const DoorCollider* other = d ? d->getOtherCollider(this) : nullptr;
    return other && other != this && other->HaveCloneMonster(monster);
}

void DoorCollider::Evaluate() {
    if (Door* d = door.Get()) d->TriggerObject(this);
}

// The three checks are independent, so an object with several roles is registered under each. The
// player isn't checked against the other volume and may stand in both at once.
void DoorCollider::Register(engine::Collider& other) {
    engine::GameObject* who = other.gameObject();
    if (BlockItem* block = who->GetComponent<BlockItem>()) {
        if (!HaveCloneBlock(block) && !HaveCloneBlockInOtherCollider(block)) {
            blockItems.emplace_back(block);
            Evaluate();
        }
    }
    if (MonsterRole* monster = who->GetComponent<MonsterRole>()) {
        if (!HaveCloneMonster(monster) && !HaveCloneMonsterInOtherCollider(monster)) {
            monsters.emplace_back(monster);
            Evaluate();
        }
    }
    if (PlayerRole* p = who->GetComponent<PlayerRole>()) {
        player = p;
        Evaluate();
    }
}

void DoorCollider::OnTriggerEnter(engine::Collider& other) {
    Register(other);
}

void DoorCollider::OnTriggerStay(engine::Collider& other) {
    if (!startCheck) return;
    // One countdown shared by all colliders inside: from 5, the first four reports register and
    // the fifth ends it, so two crates get two reports each if they alternate.
    dps -= 1;
    if (dps <= 0) {
        startCheck = false;
        return;
    }
    Register(other);
}

void DoorCollider::OnTriggerExit(engine::Collider& other) {
    engine::GameObject* who = other.gameObject();
    // Each leave re-evaluates, registered here or not.
    if (BlockItem* block = who->GetComponent<BlockItem>()) {
        RemoveFirst(blockItems, block);
        Evaluate();
    }
    if (MonsterRole* monster = who->GetComponent<MonsterRole>()) {
        RemoveFirst(monsters, monster);
        Evaluate();
    }
    if (who->GetComponent<PlayerRole>()) {
        player.Reset();
        Evaluate();
    }
}

void DoorCollider::Reflect(engine::Reflector& r) {
    r.Field("door", door);
    r.Field("player", player);
    r.Field("monsters", monsters);
    r.Field("blockItems", blockItems);
    r.Field("dps", dps);
    r.Field("startCheck", startCheck);
}

}  // namespace game
