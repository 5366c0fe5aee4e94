/*
 * Answers ray, overlap and bounds queries against the Bullet world. World-wide queries call Sync
 * first, so Bullet sees transforms changed since the last step, while RaycastOne updates just the
 * one collider's record. Bullet reports an object and a child index, and Resolve turns these into
 * a Collider, since one body can hold several. PassesQuery applies the layer mask and trigger flag
 * to the world-wide queries. Result lists are put in a fixed order, by serial or by distance, so
 * they do not depend on memory addresses.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <map>
#include <set>

namespace engine {

namespace {

bool PassesQuery(const btCollisionObject* o, uint32_t mask, bool triggers) {
    auto* w = static_cast<const WorldObject*>(o->getUserPointer());
    // Without a user pointer there is no layer or trigger flag to test, so the object is passed
    // over.
    if (!w) return false;
    // Layer 5 tests bit 5, so a mask of 0x20 accepts it alone. The & 31 keeps the shift inside the
    // 32-bit mask.
    if (!((mask >> (w->layer & 31)) & 1u)) return false;
    return triggers || !w->trigger;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    ClosestRay(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    // This replaces Bullet's own group and mask test, so the filters used for simulation do not
    // affect what a ray can hit.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(static_cast<btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Lowering the fraction makes Bullet discard anything farther, so the values left by the
        // last call belong to the nearest hit.
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        // For a convex child of a compound, Bullet passes the child index in m_triangleIndex. A
        // lone convex shape has no shape info and gives -1.
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        normal = normalInWorld
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    uint32_t mask_;
    bool triggers_;
    int child = -1;
    btVector3 normal{0, 1, 0};
};

// Keeps hits along the whole ray, not just the nearest. One collider can appear several times, for
// example once for each mesh triangle crossed; RaycastAll reduces these to one.
struct AllRays : btCollisionWorld::RayResultCallback {
    struct Hit {
        const btCollisionObject* object;
        int child;
        float fraction;
        btVector3 normal;
    };
    AllRays(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(static_cast<btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        m_collisionObject = r.m_collisionObject;
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
        hits.push_back({r.m_collisionObject,
                        r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1,
                        static_cast<float>(r.m_hitFraction), n});
        return m_closestHitFraction;  // keep looking along the whole ray
    }
    uint32_t mask_;
    bool triggers_;
    std::vector<Hit> hits;
};

// Collects the colliders that touch the probe. Bullet reports single contact points, so the set
// folds repeated contacts with one collider together; its order is by address, and Overlap sorts
// it afterwards.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const PhysicsWorld& w, const btCollisionObject* probe, uint32_t mask,
                     bool triggers)
        : world(w), probe(probe), mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(static_cast<btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int i0,
                             const btCollisionObjectWrapper* w1, int, int i1) override {
        // Bullet may put the probe on either side of the contact, so both the other object and its
        // child index have to come from the opposite side.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const btCollisionObject* other =
            firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
        if (Collider* c = world.Resolve(other, firstIsProbe ? i1 : i0)) found.insert(c);
        return 0;
    }
    const PhysicsWorld& world;
    const btCollisionObject* probe;
    uint32_t mask_;
    bool triggers_;
    std::set<Collider*> found;
};

}  // namespace

namespace {
constexpr float kLongestRay = 1e5f;  // [m] stands in for an unbounded ray
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& from, const Vec3& dir,
                                                float maxDistance, uint32_t mask, bool triggers) {
    const float len = glm::length(dir);
    // The comparisons are negated so that NaN is rejected as well as a zero direction or a
    // distance of zero or less.
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    Sync();
    const Vec3 d = dir / len;
    // An infinite maxDistance would give the ray an end point that is not finite.
    const float dist = std::min(maxDistance, kLongestRay);
    ClosestRay cb(mask, triggers);
    world_->rayTest(ToBt(from), ToBt(from + d * dist), cb);
    if (!cb.hasHit()) return std::nullopt;
    Collider* c = Resolve(cb.m_collisionObject, cb.child);
    if (!c) return std::nullopt;
    RaycastHit hit;
    hit.collider = c;
    // The fraction is of the length cast, not of maxDistance: 0.2 of a 50 m ray is 10 m.
    hit.distance = dist * cb.m_closestHitFraction;
    hit.point = from + d * hit.distance;
    hit.normal = glm::normalize(ToVec3(cb.normal));
    return hit;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& from, const Vec3& dir,
                                                 float maxDistance, uint32_t mask, bool triggers) {
    std::vector<RaycastHit> out;
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return out;
    Sync();
    const Vec3 d = dir / len;
    const float dist = std::min(maxDistance, kLongestRay);
    AllRays cb(mask, triggers);
    world_->rayTest(ToBt(from), ToBt(from + d * dist), cb);
    // Keeps the nearest hit for each collider: a ray that enters a mesh at 2 m and leaves at 5 m
    // yields only the hit at 2 m.
    std::map<Collider*, RaycastHit> nearest;
    for (const auto& h : cb.hits) {
        Collider* c = Resolve(h.object, h.child);
        if (!c) continue;
        RaycastHit hit;
        hit.collider = c;
        hit.distance = dist * h.fraction;
        hit.point = from + d * hit.distance;
        hit.normal = glm::normalize(ToVec3(h.normal));
        auto it = nearest.find(c);
        if (it == nearest.end() || hit.distance < it->second.distance) nearest[c] = hit;
    }
    for (auto& [c, hit] : nearest) out.push_back(hit);
    // The map runs in address order, so the hits are sorted by distance, with the serial settling
    // ties.
    std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) return x.distance < y.distance;
        return x.collider->serial_ < y.collider->serial_;
    });
    return out;
}

// Tests one collider's shape directly, with no layer or trigger filter and no regard for what
// stands in front of it.
std::optional<RaycastHit> PhysicsWorld::RaycastOne(const Collider& c, const Vec3& from,
                                                   const Vec3& dir, float maxDistance) {
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    // Pending rebuilds come first, because they can change the shape and the owning body that are
    // read below.
    ProcessDirty();
    ColliderEntry* e = EntryOf(&c);
    if (!e || !e->shape) return std::nullopt;
    // Only this collider's own record needs to be current.
    if (e->body)
        SyncBody(*e->body);
    else if (e->rider)
        SyncBody(*e->rider);
    else
        SyncStandalone(*e);
    // The sync calls can rebuild the object after a scale change, so the entry and its shape are
    // looked up again.
    e = EntryOf(&c);
    if (!e || !e->shape) return std::nullopt;

    btCollisionObject* object = nullptr;
    btTransform pose;
    if (e->body) {
        object = e->body->bt.get();
        btTransform child;
        child.setIdentity();
        // The body's origin is its centre of mass, so a collider offset of y 1.5 with com y 0.5
        // sits at y 1.0 in the body's frame.
        child.setOrigin(ToBt(e->offset - e->body->com));
        pose = object->getWorldTransform() * child;
    } else {
        object = e->bt.get();
        pose = object->getWorldTransform();
    }
    if (!object) return std::nullopt;
    const Vec3 d = dir / len;
    const float dist = std::min(maxDistance, kLongestRay);
    btTransform fromT(btQuaternion::getIdentity(), ToBt(from));
    btTransform toT(btQuaternion::getIdentity(), ToBt(from + d * dist));
    btCollisionWorld::ClosestRayResultCallback cb(fromT.getOrigin(), toT.getOrigin());
    // This call skips the broadphase and gets the collider's own shape, so the other children of a
    // compound cannot block the ray.
    btCollisionWorld::rayTestSingle(fromT, toT, object, e->shape.get(), pose, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.collider = const_cast<Collider*>(&c);
    hit.distance = dist * cb.m_closestHitFraction;
    hit.point = from + d * hit.distance;
    hit.normal = glm::normalize(ToVec3(cb.m_hitNormalWorld));
    return hit;
}

// The probe is a temporary object that is not added to the world. The shape is borrowed, so it has
// to stay alive only for this call.
std::vector<Collider*> PhysicsWorld::Overlap(btCollisionShape& shape, const btTransform& pose,
                                             uint32_t mask, bool triggers) {
    Sync();
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCollector cb(*this, &probe, mask, triggers);
    world_->contactTest(&probe, cb);
    std::vector<Collider*> out(cb.found.begin(), cb.found.end());
    std::sort(out.begin(), out.end(),
              [](Collider* x, Collider* y) { return x->serial_ < y->serial_; });
    return out;
}

// Compares bounding boxes, not exact shapes. The broadphase returns whole Bullet objects, so each
// collider's own bounds are tested afterwards: a body with two colliders far apart yields just the
// one whose box meets the query box.
std::vector<Collider*> PhysicsWorld::OverlapBounds(const Vec3& lo, const Vec3& hi, uint32_t mask,
                                                   bool triggers) {
    Sync();
    struct Collector : btBroadphaseAabbCallback {
        Collector(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
        std::vector<const WorldObject*> objects;
        bool process(const btBroadphaseProxy* proxy) override {
            const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (PassesQuery(o, mask_, triggers_))
                objects.push_back(static_cast<const WorldObject*>(o->getUserPointer()));
            return true;
        }
        uint32_t mask_;
        bool triggers_;
    } broad(mask, triggers);
    world_->getBroadphase()->aabbTest(ToBt(lo), ToBt(hi), broad);
    std::vector<Collider*> out;
    const Bounds box{lo, hi};
    for (const WorldObject* w : broad.objects) {
        // The kind tells which entry type the WorldObject really is, and the static_casts below
        // depend on it.
        if (w->kind == WorldObject::Kind::Collider) {
            Collider* c = static_cast<const ColliderEntry*>(w)->collider;
            if (c->bounds().Intersects(box)) out.push_back(c);
        } else {
            for (const ColliderEntry* child : static_cast<const BodyEntry*>(w)->children)
                if (child->collider->bounds().Intersects(box)) out.push_back(child->collider);
        }
    }
    std::sort(out.begin(), out.end(),
              [](Collider* x, Collider* y) { return x->serial_ < y->serial_; });
    // unique removes only neighbours, and the sort by serial has put repeats of a collider side by
    // side.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Appends to out without clearing it, in the order the colliders were added.
void PhysicsWorld::GetColliders(std::vector<Collider*>& out) const {
    for (auto& e : colliders_) out.push_back(e->collider);
}

}  // namespace engine
