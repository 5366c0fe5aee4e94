#include "game/camera/occluder_colliders.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace game {

namespace {
constexpr float kContactReach = 0.02f;  // [Units: m]
}  // namespace

std::vector<SolidBox> SolidBoxesIn(const engine::Vec3& centre, const engine::Vec3& halfExtents,
                                   uint32_t layerMask) {
    std::vector<SolidBox> out;
    // Colliders within a contact's reach of the box count too, as a shape
    // contact test counts them.
    for (engine::Collider* c : engine::Physics::OverlapBounds(
             centre, halfExtents + engine::Vec3(kContactReach), layerMask)) {
        if (!c->enabled() || c->isTrigger()) continue;
        const engine::Bounds b = c->bounds();
        out.push_back({c->gameObject(), b.min, b.max});
    }
    return out;
}

bool SolidBoxOf(const engine::GameObject& object, SolidBox& out) {
    // Asked for every sibling of every occluder each frame: the list keeps its storage.
    static thread_local std::vector<engine::Collider*> colliders;
    object.GetComponents(colliders);
    for (engine::Collider* c : colliders)
        if (c->enabled() && !c->isTrigger()) {
            const engine::Bounds b = c->bounds();
            out = {const_cast<engine::GameObject*>(&object), b.min, b.max};
            return true;
        }
    return false;
}

void SyncPhysicsWorld() {
    engine::Physics::SyncTransforms();
}

}  // namespace game
