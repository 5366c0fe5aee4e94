#include <limits>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_path.h"
#include "engine/nav/nav_service.h"
#include "game/characters/monster.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"

namespace game {

namespace {

// [Units: s] a chosen door is kept this long before the doors are weighed again.
constexpr float kDoorSearchInterval = 0.25f;

// The doorway's middle and its normal across the wall (toward volume 1), from
// the door's two volumes, which lie one on each side, centred on the gap.
bool Doorway(const Door& door, engine::Vec3& middle, engine::Vec3& normal) {
    const DoorCollider* a = door.doorCollider1.Get();
    const DoorCollider* b = door.doorCollider2.Get();
    if (!a || !b) return false;
    const engine::Vec3 pa = a->transform().position(), pb = b->transform().position();
    engine::Vec3 across = pa - pb;
    across.y = 0;
    if (glm::length(across) < 1e-3f) return false;
    middle = (pa + pb) * 0.5f;
    normal = glm::normalize(across);
    return true;
}

}  // namespace

Door* Monster::DoorOnTheWay() const {
    return wayDoor_.Get();
}

Door* Monster::FindDoorOnTheWay(const engine::Vec3& target, engine::Vec3& kickPoint) {
    doorSearchAge_ += engine::Time::deltaTime();
    Door* kept = wayDoor_.Get();
    if (kept && kept->IsLock && doorSearchAge_ < kDoorSearchInterval) {
        kickPoint = kickPoint_;
        return kept;
    }
    doorSearchAge_ = 0;
    wayDoor_.Reset();
    if (!doorsGathered_) {
        // Doors live as long as the level: gathered once, not searched every frame.
        for (Door* d : engine::FindObjectsOfType<Door>()) doors_.emplace_back(d);
        doorsGathered_ = true;
    }
    engine::NavMeshAgent* agent = _agent.Get();
    engine::NavService* nav = engine::NavService::Find();
    if (!agent || !nav || path_.corners.empty()) return nullptr;

    const engine::Vec3 self = transform().position();
    // Without a door the pursuit would end here; a door must bring it nearer.
    const float stuckAt = glm::distance(path_.corners.back(), target);
    float best = std::numeric_limits<float>::infinity();
    engine::NavMeshPath near, far;
    for (const auto& ref : doors_) {
        Door* door = ref.Get();
        engine::Vec3 middle, normal;
        if (!door || !door->IsLock || !Doorway(*door, middle, normal)) continue;
        middle.y = self.y;
        const float side = glm::dot(self - middle, normal) >= 0 ? 1.0f : -1.0f;
        const engine::Vec3 here = middle + normal * (side * kKickReach);
        const engine::Vec3 there = middle - normal * (side * kKickReach);
        if (!agent->CalculatePath(here, near)) continue;  // not on this side's way
        const bool through = nav->CalculatePath(there, target, far);
        if (far.corners.empty()) continue;
        const float left = glm::distance(far.corners.back(), target);
        if (!through && left > stuckAt - 0.5f) continue;
        // A door that leads all the way wins over one that only leads nearer.
        const float cost = near.Length() + far.Length() + (through ? 0.0f : 1000.0f + left);
        if (cost < best) {
            best = cost;
            wayDoor_ = door;
            kickPoint_ = here;
            doorwayMiddle_ = middle;
        }
    }
    kickPoint = kickPoint_;
    return wayDoor_.Get();
}

}  // namespace game
