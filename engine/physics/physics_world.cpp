/*
 * Sets up and tears down the Bullet simulation as a runtime service and decides which objects may
 * touch. The pair filter reads the WorldObject stored in each Bullet object's user pointer and
 * asks ShouldPair, which combines the layer matrix with the trigger, dynamic and fixed flags. Its
 * verdict is taken when a pair forms, so a changed matrix means taking objects out of Bullet and
 * putting them back. The constructor registers two systems that run Step and Interpolate, and the
 * destructor unregisters them before it dismantles anything.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>

#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

// Bullet pairs objects through this, so the layer matrix and the static rules
// decide which pairs exist at all.
class PairFilter : public btOverlapFilterCallback {
  public:
    explicit PairFilter(const PhysicsWorld& w) : world_(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* w0 = static_cast<const WorldObject*>(o0->getUserPointer());
        auto* w1 = static_cast<const WorldObject*>(o1->getUserPointer());
        // An object with no WorldObject behind it pairs with everything, as there is no layer or
        // flag to judge it by.
        if (!w0 || !w1) return true;
        return world_.ShouldPair(*w0, *w1);
    }

  private:
    const PhysicsWorld& world_;
};

}  // namespace

PhysicsWorld::PhysicsWorld() {
    // The Bullet world keeps raw pointers to these parts, so they are built first and must outlive
    // it.
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static colliders are moved only by Sync, which refreshes their bounds itself.
    world_->setForceUpdateAllAabbs(false);
    filter_ = std::make_unique<PairFilter>(*this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    ApplyLayerTable();
    Physics::RegisterTypes();

    Runtime& rt = Runtime::Current();
    stepSystem_ = rt.AddSystem(Phase::Physics, [this] { Step(Time::fixedDeltaTime()); });
    interpolateSystem_ = rt.AddSystem(Phase::PreUpdate, [this] { Interpolate(); });
}

PhysicsWorld::~PhysicsWorld() {
    if (Runtime::HasCurrent()) {
        Runtime::Current().RemoveSystem(stepSystem_);
        Runtime::Current().RemoveSystem(interpolateSystem_);
    }
    // Joints go before bodies because a Bullet constraint refers to the bodies it links. A
    // component can outlive this world; with entry_ null, ~RigidBody skips the world instead of
    // reaching a freed record.
    for (auto& j : joints_) {
        DropJoint(*j);
        j->joint->entry_ = nullptr;
    }
    for (auto& b : bodies_) {
        RemoveFromBullet(*b);
        b->rb->entry_ = nullptr;
    }
    for (auto& e : colliders_) {
        RemoveFromBullet(*e);
        e->collider->entry_ = nullptr;
    }
    joints_.clear();
    bodies_.clear();
    colliders_.clear();
}

PhysicsWorld& PhysicsWorld::Get() {
    return Runtime::Current().GetService<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    return Runtime::HasCurrent() ? Runtime::Current().FindService<PhysicsWorld>() : nullptr;
}

bool PhysicsWorld::ShouldPair(const WorldObject& a, const WorldObject& b) const {
    // Keeps a body from touching the triggers and meshes that ride on its own object.
    if (a.go == b.go) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    // Solid pairs matter only when one side can respond to the contact.
    if (!a.trigger && !b.trigger) return a.dynamic || b.dynamic;
    // Two pieces of level geometry that never move never report.
    return !(a.fixed && b.fixed);
}

Collider* PhysicsWorld::Resolve(const btCollisionObject* o, int childIndex) const {
    auto* w = static_cast<const WorldObject*>(o->getUserPointer());
    if (!w) return nullptr;
    if (w->kind == WorldObject::Kind::Collider)
        return static_cast<const ColliderEntry*>(w)->collider;
    auto* b = static_cast<const BodyEntry*>(w);
    if (b->children.empty()) return nullptr;
    // Rebuild fills children in the order it adds compound shapes, so Bullet's child index selects
    // the right collider. An index outside the list, such as -1, falls back to the first child.
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[static_cast<size_t>(childIndex)]->collider;
    return b->children.front()->collider;
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (auto& b : bodies_)
        if (b->bt) {
            // Bullet's setGravity passes over sleeping bodies, so each built body gets the new
            // value here; bodies with gravity switched off get zero again.
            ApplyBodySettings(*b);
            if (b->dynamic) b->bt->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("IgnoreLayerCollision: layers {} and {} must be in 0..31", a, b);
        return;
    }
    // Both rows change together: ignoring layers 3 and 5 clears bit 5 of row 3 and bit 3 of row 5.
    const uint32_t before = collides_[a];
    if (ignore) {
        collides_[a] &= ~(1u << b);
        collides_[b] &= ~(1u << a);
    } else {
        collides_[a] |= 1u << b;
        collides_[b] |= 1u << a;
    }
    if (before == collides_[a]) return;
    // Existing pairs were filtered with the old matrix: let the broadphase pair afresh.
    for (auto& bp : bodies_) Readd(*bp);
    for (auto& e : colliders_) Readd(*e);
    // A sleeping body may have rested on something it now ignores; unless woken it would hang in
    // place.
    for (auto& bp : bodies_)
        if (bp->bt && bp->dynamic) bp->bt->activate(true);
}

// Replaces the whole matrix, including pairs set through IgnoreLayerCollision, and re-pairs
// objects only if some row differs.
void PhysicsWorld::ApplyLayerTable() {
    layersVersion_ = Layers::version();
    bool changed = false;
    for (int i = 0; i < 32; ++i) {
        const uint32_t row = Layers::MeetMask(i);
        changed = changed || row != collides_[i];
        collides_[i] = row;
    }
    if (!changed) return;
    for (auto& bp : bodies_) Readd(*bp);
    for (auto& e : colliders_) Readd(*e);
    for (auto& bp : bodies_)
        if (bp->bt && bp->dynamic) bp->bt->activate(true);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !LayersCollide(a, b);
}

}  // namespace engine
