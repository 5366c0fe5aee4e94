/*
 * Forwards the static physics calls to the current Runtime's PhysicsWorld and keeps no simulation
 * state of its own. Apart from type registration, each call goes through PhysicsWorld::Get, so
 * even reading gravity or the step count creates the world if there is none yet. The sphere and
 * box overlaps first turn their arguments into a temporary Bullet shape and pose, which live only
 * for that one query.
 */
#include "engine/physics/physics.h"

#include "engine/core/reflect.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void Physics::RegisterTypes() {
    // The static's initialiser runs once, even with several threads calling; if a registration
    // throws, the next call tries again.
    static const bool done = [] {
        TypeRegistry::Register<BoxCollider>("BoxCollider");
        TypeRegistry::Register<SphereCollider>("SphereCollider");
        TypeRegistry::Register<CapsuleCollider>("CapsuleCollider");
        TypeRegistry::Register<MeshCollider>("MeshCollider");
        TypeRegistry::Register<RigidBody>("RigidBody");
        TypeRegistry::Register<HingeJoint>("HingeJoint");
        return true;
    }();
    (void)done;
}

Vec3 Physics::gravity() {
    return PhysicsWorld::Get().gravity();
}
void Physics::SetGravity(const Vec3& g) {
    PhysicsWorld::Get().SetGravity(g);
}

std::optional<RaycastHit> Physics::Raycast(const Vec3& origin, const Vec3& direction,
                                           float maxDistance, uint32_t layerMask,
                                           bool includeTriggers) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask, includeTriggers);
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, uint32_t layerMask,
                                           bool includeTriggers) {
    return PhysicsWorld::Get().Raycast(ray.origin, ray.direction, maxDistance, layerMask,
                                       includeTriggers);
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                            bool includeTriggers) {
    return PhysicsWorld::Get().RaycastAll(ray.origin, ray.direction, maxDistance, layerMask,
                                          includeTriggers);
}

std::vector<Collider*> Physics::OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                              bool includeTriggers) {
    // A zero or negative radius becomes 0.0001 m, which makes the query practically a point test.
    btSphereShape shape(std::max(radius, 1e-4f));
    btTransform pose(btQuaternion::getIdentity(), ToBt(center));
    return PhysicsWorld::Get().Overlap(shape, pose, layerMask, includeTriggers);
}

std::vector<Collider*> Physics::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                           const Quat& orientation, uint32_t layerMask,
                                           bool includeTriggers) {
    // Negative extents count by their size, and a flat box keeps at least 0.0001 m per axis so the
    // shape never has zero thickness.
    const Vec3 h = glm::max(glm::abs(halfExtents), Vec3(1e-4f));
    btBoxShape shape(ToBt(h));
    // Bullet keeps the margin inside the box's extents, so it must stay below the thinnest half
    // extent. With h = (0.1, 1, 1) it is 0.25 * 0.1 = 0.025; from 0.16 upwards the 0.04 cap
    // applies.
    shape.setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
    // Bullet expects a unit quaternion for a rotation, so one that has drifted in length is
    // normalized first.
    btTransform pose(ToBt(glm::normalize(orientation)), ToBt(center));
    return PhysicsWorld::Get().Overlap(shape, pose, layerMask, includeTriggers);
}

std::vector<Collider*> Physics::OverlapBounds(const Vec3& center, const Vec3& halfExtents,
                                              uint32_t layerMask, bool includeTriggers) {
    // Without abs a negative extent would swap the corners: centre 5 and extent -2 on an axis
    // still give 3 to 7.
    const Vec3 h = glm::abs(halfExtents);
    return PhysicsWorld::Get().OverlapBounds(center - h, center + h, layerMask, includeTriggers);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(layerA, layerB, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
    return PhysicsWorld::Get().GetIgnoreLayerCollision(layerA, layerB);
}

void Physics::GetColliders(std::vector<Collider*>& out) {
    PhysicsWorld::Get().GetColliders(out);
}

void Physics::SyncTransforms() {
    PhysicsWorld::Get().Sync();
}

uint64_t Physics::stepCount() {
    return PhysicsWorld::Get().stepCount();
}

}  // namespace engine
