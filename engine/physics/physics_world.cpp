#include "engine/physics/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/core/runtime_impl.h"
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
        if (!w0 || !w1) return true;
        return world_.ShouldPair(*w0, *w1);
    }

  private:
    const PhysicsWorld& world_;
};

bool PassesQuery(const btCollisionObject* o, uint32_t mask, bool triggers) {
    auto* w = static_cast<const WorldObject*>(o->getUserPointer());
    if (!w) return false;
    if (!((mask >> (w->layer & 31)) & 1u)) return false;
    return triggers || !w->trigger;
}

struct ClosestRay : btCollisionWorld::RayResultCallback {
    ClosestRay(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return PassesQuery(static_cast<btCollisionObject*>(proxy->m_clientObject), mask_,
                           triggers_);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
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

btTransform Pose(const Vec3& p, const Quat& q) {
    return btTransform(ToBt(q), ToBt(p));
}

// A jump this large in one step is a teleport, not a motion that should push.
bool IsTeleport(const btTransform& from, const btTransform& to) {
    if ((to.getOrigin() - from.getOrigin()).length2() > 1.0f) return true;
    return std::abs(from.getRotation().angleShortestPath(to.getRotation())) > 1.0f;
}

float Damping(float drag) {
    return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f);
}

const char* ReportName(int kind) {
    switch (kind) {
        case 0:
            return "OnTriggerEnter";
        case 1:
            return "OnTriggerStay";
        default:
            return "OnTriggerExit";
    }
}

}  // namespace

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() {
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
    std::fill(std::begin(collides_), std::end(collides_), 0xFFFFFFFFu);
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
    if (childIndex >= 0 && childIndex < static_cast<int>(b->children.size()))
        return b->children[static_cast<size_t>(childIndex)]->collider;
    return b->children.front()->collider;
}

// ---- membership -------------------------------------------------------------

void PhysicsWorld::MarkDirty(GameObject* go) {
    for (auto& r : dirty_)
        if (r.Get() == go) return;
    dirty_.emplace_back(go);
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->entry_) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->serial = nextSerial_++;
    e->go = c->gameObject();
    e->layer = e->go->layer();
    e->trigger = c->isTrigger();
    c->serial_ = e->serial;
    c->entry_ = e.get();
    colliders_.push_back(std::move(e));  // serials grow: the list stays in order
    MarkDirty(c->gameObject());
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderEntry* e = EntryOf(c);
    if (!e) return;
    c->entry_ = nullptr;
    RemoveFromBullet(*e);
    if (e->body) {
        // Its shape sits in the body's compound: keep Bullet away from the body
        // until it is rebuilt without it.
        RemoveFromBullet(*e->body);
        for (ColliderEntry* r : e->body->riders) RemoveFromBullet(*r);
        std::erase(e->body->children, e);
    }
    if (e->rider) std::erase(e->rider->riders, e);
    MarkDirty(e->go);

    std::vector<Pair> left;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.low == e->serial || it->first.high == e->serial) {
            left.push_back(it->second);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [e](const std::unique_ptr<ColliderEntry>& p) { return p.get() == e; });
    std::unique_ptr<ColliderEntry> hold = std::move(*it);
    colliders_.erase(it);
    for (Pair& p : left)
        if (p.a && p.b) Dispatch(Report::Exit, *p.a, *p.b);
}

void PhysicsWorld::ColliderChanged(Collider* c) {
    ColliderEntry* e = EntryOf(c);
    if (!e) return;
    e->shapeDirty = true;
    MarkDirty(e->go);
}

void PhysicsWorld::AddBody(RigidBody* rb) {
    if (rb->entry_) return;
    auto b = std::make_unique<BodyEntry>();
    b->rb = rb;
    b->go = rb->gameObject();
    b->layer = b->go->layer();
    b->fixed = false;
    rb->entry_ = b.get();
    bodies_.push_back(std::move(b));
    MarkDirty(rb->gameObject());
}

void PhysicsWorld::RemoveBody(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b) return;
    rb->entry_ = nullptr;
    DropJointsOn(b);
    RemoveFromBullet(*b);
    for (ColliderEntry* c : b->children) {
        c->body = nullptr;
        c->childIndex = -1;
    }
    for (ColliderEntry* r : b->riders) {
        RemoveFromBullet(*r);
        r->rider = nullptr;
    }
    MarkDirty(b->go);
    std::erase_if(bodies_, [b](const std::unique_ptr<BodyEntry>& p) { return p.get() == b; });
}

void PhysicsWorld::BodySettingsChanged(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b || !b->bt) return;
    ApplyBodySettings(*b);
    if (b->dynamic) b->bt->activate(true);
}

void PhysicsWorld::KinematicChanged(RigidBody* rb) {
    BodyEntry* b = EntryOf(rb);
    if (!b || !b->bt) return;
    const bool wasIn = b->inBullet;
    RemoveFromBullet(*b);
    ApplyKinematic(*b);
    ApplyBodySettings(*b);
    if (wasIn) AddToBullet(*b);
    b->seenVersion = b->go->transform().version();
    Vec3 pos;
    Quat rot;
    ObjectPose(*b, pos, rot);
    b->prevPos = b->curPos = pos;
    b->prevRot = b->curRot = rot;
    for (auto& j : joints_)
        if (j->constraint && (j->body == b || j->connected == b)) ApplyJointSettings(*j);
}

void PhysicsWorld::AddJoint(HingeJoint* j) {
    if (j->entry_) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = j;
    j->entry_ = e.get();
    joints_.push_back(std::move(e));
    jointsPending_ = true;
}

void PhysicsWorld::RemoveJoint(HingeJoint* j) {
    JointEntry* e = EntryOf(j);
    if (!e) return;
    j->entry_ = nullptr;
    DropJoint(*e);
    std::erase_if(joints_, [e](const std::unique_ptr<JointEntry>& p) { return p.get() == e; });
}

void PhysicsWorld::JointSettingsChanged(HingeJoint* j, bool frameChanged) {
    JointEntry* e = EntryOf(j);
    if (!e) return;
    if (frameChanged) {
        DropJoint(*e);
        e->hasReference = false;
        jointsPending_ = true;
    } else if (e->constraint) {
        ApplyJointSettings(*e);
    }
}

// ---- building ---------------------------------------------------------------

void PhysicsWorld::AddToBullet(WorldObject& w) {
    if (w.inBullet || !w.bt) return;
    world_->addRigidBody(w.bt.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    w.inBullet = true;
    if (w.kind == WorldObject::Kind::Collider && w.fixed) {
        // A static piece that (re)joins stays awake for one step so that it meets
        // bodies already asleep around it; afterwards only movers wake its pairs.
        w.bt->forceActivationState(ACTIVE_TAG);
    }
}

void PhysicsWorld::RemoveFromBullet(WorldObject& w) {
    if (!w.inBullet) return;
    world_->removeRigidBody(w.bt.get());
    w.inBullet = false;
}

void PhysicsWorld::Readd(WorldObject& w) {
    if (!w.inBullet) return;
    RemoveFromBullet(w);
    AddToBullet(w);
}

void PhysicsWorld::BuildShape(ColliderEntry& e, const Vec3& scale) {
    e.shape.reset();
    e.meshArray.reset();
    e.meshVertices.clear();
    e.meshIndices.clear();
    const Vec3 s = glm::abs(scale);
    Collider* c = e.collider;
    switch (c->type()) {
        case ColliderType::Box: {
            auto* box = static_cast<BoxCollider*>(c);
            const Vec3 half = glm::max(glm::abs(box->size() * s) * 0.5f, Vec3(1e-4f));
            auto shape = std::make_unique<btBoxShape>(ToBt(half));
            // The default margin would eat thin boxes; keep it inside the box.
            shape->setMargin(std::min(0.04f, 0.25f * std::min({half.x, half.y, half.z})));
            e.shape = std::move(shape);
            e.offset = box->center() * scale;
            e.volume = 8 * half.x * half.y * half.z;
            break;
        }
        case ColliderType::Sphere: {
            auto* sphere = static_cast<SphereCollider*>(c);
            const float r = std::max(sphere->radius() * std::max({s.x, s.y, s.z}), 1e-4f);
            e.shape = std::make_unique<btSphereShape>(r);
            e.offset = sphere->center() * scale;
            e.volume = 4.0f / 3.0f * glm::pi<float>() * r * r * r;
            break;
        }
        case ColliderType::Capsule: {
            auto* cap = static_cast<CapsuleCollider*>(c);
            const int axis = static_cast<int>(cap->direction());
            const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
            const float r = std::max(cap->radius() * across, 1e-4f);
            const float cylinder = std::max(cap->height() * s[axis] - 2 * r, 0.0f);
            if (axis == 0)
                e.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 2)
                e.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            else
                e.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            e.offset = cap->center() * scale;
            e.volume = glm::pi<float>() * r * r * (cylinder + 4.0f / 3.0f * r);
            break;
        }
        case ColliderType::Mesh: {
            auto* mesh = static_cast<MeshCollider*>(c);
            const auto& v = mesh->vertices();
            const auto& idx = mesh->indices();
            e.meshVertices.reserve(v.size());
            for (const Vec3& p : v) e.meshVertices.push_back(ToBt(p * scale));
            int dropped = 0;
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size()) {
                    ++dropped;
                    continue;
                }
                for (int k = 0; k < 3; ++k) e.meshIndices.push_back(static_cast<int>(idx[i + k]));
            }
            if (dropped)
                Log::Error("MeshCollider on '{}': {} triangles index past its {} vertices",
                           e.go->name(), dropped, v.size());
            if (e.meshIndices.empty()) {
                e.shape = std::make_unique<btEmptyShape>();
            } else {
                e.meshArray = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(e.meshIndices.size() / 3), e.meshIndices.data(),
                    static_cast<int>(3 * sizeof(int)), static_cast<int>(e.meshVertices.size()),
                    &e.meshVertices[0][0], static_cast<int>(sizeof(btVector3)));
                e.shape = std::make_unique<btBvhTriangleMeshShape>(e.meshArray.get(), true);
            }
            e.offset = Vec3(0);
            e.volume = 0;
            break;
        }
    }
    e.builtScale = scale;
    e.shapeDirty = false;
}

void PhysicsWorld::Rebuild(GameObject* go) {
    BodyEntry* b = nullptr;
    for (RigidBody* rb : go->GetComponents<RigidBody>())
        if (rb->entry_) {
            b = EntryOf(rb);
            break;
        }
    std::vector<ColliderEntry*> cols;
    for (Collider* c : go->GetComponents<Collider>())
        if (c->entry_) cols.push_back(EntryOf(c));

    Transform& t = go->transform();
    const Vec3 scale = t.lossyScale();

    // The body keeps its motion across a rebuild.
    Vec3 pos = t.position();
    Quat rot = t.rotation();
    btVector3 lin(0, 0, 0), ang(0, 0, 0);
    if (b) {
        if (b->bt) {
            if (t.version() == b->seenVersion) ObjectPose(*b, pos, rot);
            lin = b->bt->getLinearVelocity();
            ang = b->bt->getAngularVelocity();
        }
        DropJointsOn(b);
        RemoveFromBullet(*b);
        for (ColliderEntry* r : b->riders) RemoveFromBullet(*r);
        b->bt.reset();
        b->compound.reset();
        b->empty.reset();
        b->children.clear();
        b->riders.clear();
        b->layer = go->layer();
    }
    for (ColliderEntry* e : cols) {
        RemoveFromBullet(*e);
        e->bt.reset();
        e->body = e->rider = nullptr;
        e->childIndex = -1;
        e->trigger = e->collider->isTrigger();
        e->layer = go->layer();
        if (e->shapeDirty || e->builtScale != scale) BuildShape(*e, scale);
        e->seenVersion = t.version();
    }

    auto makeStandalone = [&](ColliderEntry& e, const Vec3& p, const Quat& q, bool moving) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        e.bt = std::make_unique<btRigidBody>(info);
        e.bt->setUserPointer(static_cast<WorldObject*>(&e));
        int flags = e.bt->getCollisionFlags();
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (moving) {
            flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                    btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        e.bt->setCollisionFlags(flags);
        if (moving) e.bt->forceActivationState(DISABLE_DEACTIVATION);
        const btTransform pose = Pose(p + q * e.offset, q);
        e.bt->setWorldTransform(pose);
        e.bt->setInterpolationWorldTransform(pose);
        AddToBullet(e);
    };

    if (!b) {
        for (ColliderEntry* e : cols) makeStandalone(*e, pos, rot, !e->fixed);
        jointsPending_ = true;
        return;
    }

    // The body: a compound of the solid shapes around their centre of mass.
    std::vector<ColliderEntry*> solids;
    for (ColliderEntry* e : cols)
        if (!e->trigger && e->collider->type() != ColliderType::Mesh) solids.push_back(e);
    float volume = 0;
    for (ColliderEntry* e : solids) volume += e->volume;
    b->com = Vec3(0);
    for (ColliderEntry* e : solids)
        b->com += e->offset *
                  (volume > 0 ? e->volume / volume : 1.0f / static_cast<float>(solids.size()));
    btVector3 inertia(0, 0, 0);  // per kilogram
    for (ColliderEntry* e : solids) {
        const float m = volume > 0 ? e->volume / volume : 1.0f / static_cast<float>(solids.size());
        btVector3 li;
        e->shape->calculateLocalInertia(m, li);
        const Vec3 d = e->offset - b->com;
        inertia +=
            li + m * btVector3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
    }
    b->inertia = inertia;

    btCollisionShape* shape = nullptr;
    if (solids.empty()) {
        b->empty = std::make_unique<btEmptyShape>();
        shape = b->empty.get();
    } else {
        b->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (size_t i = 0; i < solids.size(); ++i) {
            btTransform child;
            child.setIdentity();
            child.setOrigin(ToBt(solids[i]->offset - b->com));
            b->compound->addChildShape(child, solids[i]->shape.get());
            solids[i]->body = b;
            solids[i]->childIndex = static_cast<int>(i);
            b->children.push_back(solids[i]);
        }
        shape = b->compound.get();
    }
    btRigidBody::btRigidBodyConstructionInfo info(b->rb->mass(), nullptr, shape,
                                                  inertia * b->rb->mass());
    b->bt = std::make_unique<btRigidBody>(info);
    b->bt->setUserPointer(static_cast<WorldObject*>(b));
    const btTransform pose = Pose(pos + rot * b->com, rot);
    b->bt->setWorldTransform(pose);
    b->bt->setInterpolationWorldTransform(pose);
    ApplyKinematic(*b);
    ApplyBodySettings(*b);
    if (b->dynamic) {
        b->bt->setLinearVelocity(lin);
        b->bt->setAngularVelocity(ang);
    }
    AddToBullet(*b);
    b->seenVersion = t.version();
    b->builtScale = scale;
    if (!b->havePoses) {
        b->prevPos = b->curPos = pos;
        b->prevRot = b->curRot = rot;
        b->havePoses = true;
    }

    for (ColliderEntry* e : cols) {
        if (e->body) continue;
        e->rider = b;
        e->fixed = false;
        b->riders.push_back(e);
        makeStandalone(*e, pos, rot, true);
    }
    jointsPending_ = true;
}

void PhysicsWorld::ApplyKinematic(BodyEntry& b) {
    btRigidBody& bt = *b.bt;
    const btVector3 zero(0, 0, 0);
    int flags = bt.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    if (b.rb->isKinematic()) {
        bt.setMassProps(0, zero);
        bt.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        bt.forceActivationState(DISABLE_DEACTIVATION);
        b.dynamic = false;
    } else {
        bt.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        bt.setMassProps(b.rb->mass(), b.inertia * b.rb->mass());
        bt.forceActivationState(ACTIVE_TAG);
        bt.setDeactivationTime(0);
        b.dynamic = true;
    }
    bt.updateInertiaTensor();
    bt.setLinearVelocity(zero);
    bt.setAngularVelocity(zero);
    bt.setInterpolationWorldTransform(bt.getWorldTransform());
    bt.setInterpolationLinearVelocity(zero);
    bt.setInterpolationAngularVelocity(zero);
}

void PhysicsWorld::ApplyBodySettings(BodyEntry& b) {
    RigidBody& rb = *b.rb;
    btRigidBody& bt = *b.bt;
    bt.setDamping(Damping(rb.drag()), Damping(rb.angularDrag()));
    if (b.dynamic) {
        bt.setMassProps(rb.mass(), b.inertia * rb.mass());
        bt.updateInertiaTensor();
    }
    int flags = bt.getFlags();
    if (rb.useGravity()) {
        bt.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(ToBt(gravity_));
    } else {
        bt.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(btVector3(0, 0, 0));
    }
    const RigidbodyConstraints c = rb.constraints();
    using RC = RigidbodyConstraints;
    const btVector3 linear(HasFlag(c, RC::FreezePositionX) ? 0 : 1,
                           HasFlag(c, RC::FreezePositionY) ? 0 : 1,
                           HasFlag(c, RC::FreezePositionZ) ? 0 : 1);
    const btVector3 angular(HasFlag(c, RC::FreezeRotationX) ? 0 : 1,
                            HasFlag(c, RC::FreezeRotationY) ? 0 : 1,
                            HasFlag(c, RC::FreezeRotationZ) ? 0 : 1);
    bt.setLinearFactor(linear);
    bt.setAngularFactor(angular);
    bt.setLinearVelocity(bt.getLinearVelocity() * linear);
    bt.setAngularVelocity(bt.getAngularVelocity() * angular);
}

// ---- joints -----------------------------------------------------------------

void PhysicsWorld::DropJoint(JointEntry& j) {
    if (j.constraint) world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.body = j.connected = nullptr;
}

void PhysicsWorld::DropJointsOn(BodyEntry* b) {
    for (auto& j : joints_)
        if (j->constraint && (j->body == b || j->connected == b)) {
            DropJoint(*j);
            jointsPending_ = true;
        }
}

void PhysicsWorld::BuildJoint(JointEntry& j) {
    HingeJoint& hinge = *j.joint;
    GameObject* go = hinge.gameObject();
    BodyEntry* b = nullptr;
    for (RigidBody* rb : go->GetComponents<RigidBody>())
        if (rb->entry_) b = EntryOf(rb);
    if (!b) {
        if (!j.warned) Log::Error("HingeJoint on '{}' has no RigidBody to hold", go->name());
        j.warned = true;
        return;
    }
    if (!b->bt || !b->inBullet) return;
    RigidBody* other = hinge.connectedBody();
    BodyEntry* c = other ? EntryOf(other) : nullptr;
    if (other && (!c || !c->bt || !c->inBullet)) return;  // waits for the other body
    if (c == b) {
        if (!j.warned) Log::Error("HingeJoint on '{}' is connected to its own body", go->name());
        j.warned = true;
        return;
    }

    const Vec3 scale = go->transform().lossyScale();
    const Vec3 axis =
        glm::length(hinge.axis()) > 1e-6f ? glm::normalize(hinge.axis()) : Vec3(0, 1, 0);
    btTransform frameB(ToBt(glm::rotation(Vec3(1, 0, 0), axis)),
                       ToBt(hinge.anchor() * scale - b->com));
    if (!j.hasReference || j.referenceBody.Get() != other) {
        const btTransform world = b->bt->getWorldTransform() * frameB;
        if (c) {
            Vec3 p;
            Quat q;
            ObjectPose(*c, p, q);
            j.reference = Pose(p, q).inverse() * world;
        } else {
            j.reference = world;
        }
        j.hasReference = true;
        j.referenceBody = other;
    }
    btTransform frameA = j.reference;
    if (c) frameA = btTransform(btQuaternion::getIdentity(), ToBt(-c->com)) * j.reference;
    btRigidBody& a = c ? *c->bt : btTypedConstraint::getFixedBody();
    j.constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(a, *b->bt, frameA, frameB, RO_XYZ);
    j.constraint->setLinearLowerLimit(btVector3(0, 0, 0));
    j.constraint->setLinearUpperLimit(btVector3(0, 0, 0));
    j.body = b;
    j.connected = c;
    ApplyJointSettings(j);
    world_->addConstraint(j.constraint.get(), c != nullptr);
}

void PhysicsWorld::ApplyJointSettings(JointEntry& j) {
    HingeJoint& h = *j.joint;
    btGeneric6DofSpring2Constraint& k = *j.constraint;
    // Bullet measures the frame angle the other way round: its angle is -angle().
    if (h.useLimits()) {
        const float lo = -glm::radians(std::max(h.limits().min, h.limits().max));
        const float hi = -glm::radians(std::min(h.limits().min, h.limits().max));
        k.setAngularLowerLimit(btVector3(lo, 0, 0));
        k.setAngularUpperLimit(btVector3(hi, 0, 0));
    } else {
        k.setAngularLowerLimit(btVector3(1, 0, 0));  // lower above upper: free
        k.setAngularUpperLimit(btVector3(-1, 0, 0));
    }
    k.enableSpring(3, h.useSpring());
    k.setStiffness(3, std::max(h.spring().spring, 0.0f));
    k.setDamping(3, std::max(h.spring().damper, 0.0f));
    k.setEquilibriumPoint(3, -glm::radians(h.spring().targetPosition));
    // A kinematic door holds still; the joint has nothing to do until it is free.
    const bool bodyFree = j.body && j.body->dynamic;
    const bool otherFree = j.connected && j.connected->dynamic;
    k.setEnabled(bodyFree || otherFree);
    if (j.body && j.body->dynamic) j.body->bt->activate(true);
}

float PhysicsWorld::JointAngle(const HingeJoint& h) const {
    const JointEntry* j = EntryOf(&h);
    if (!j || !j->constraint) return 0;
    j->constraint->calculateTransforms();
    return -glm::degrees(static_cast<float>(j->constraint->getAngle(0)));
}

float PhysicsWorld::JointVelocity(const HingeJoint& h) const {
    const JointEntry* j = EntryOf(&h);
    if (!j || !j->constraint) return 0;
    j->constraint->calculateTransforms();
    const btVector3 axis = j->constraint->getCalculatedTransformB().getBasis().getColumn(0);
    const btVector3 wb = j->constraint->getRigidBodyB().getAngularVelocity();
    const btVector3 wa = j->constraint->getRigidBodyA().getAngularVelocity();
    return glm::degrees(static_cast<float>((wb - wa).dot(axis)));
}

// ---- stepping ---------------------------------------------------------------

void PhysicsWorld::ObjectPose(const BodyEntry& b, Vec3& pos, Quat& rot) {
    const btTransform& t = b.bt->getWorldTransform();
    rot = ToQuat(t.getRotation());
    pos = ToVec3(t.getOrigin()) - rot * b.com;
}

void PhysicsWorld::ProcessDirty() {
    while (!dirty_.empty()) {
        std::vector<Ref<GameObject>> batch;
        batch.swap(dirty_);
        for (auto& r : batch)
            if (GameObject* go = r.Get()) Rebuild(go);
    }
    if (jointsPending_) {
        jointsPending_ = false;
        for (auto& j : joints_)
            if (!j->constraint) BuildJoint(*j);
    }
}

void PhysicsWorld::SyncRiders(BodyEntry& b) {
    if (b.riders.empty()) return;
    Vec3 pos;
    Quat rot;
    ObjectPose(b, pos, rot);
    for (ColliderEntry* r : b.riders) {
        if (!r->bt) continue;
        const btTransform pose = Pose(pos + rot * r->offset, rot);
        if (IsTeleport(r->bt->getInterpolationWorldTransform(), pose))
            r->bt->setInterpolationWorldTransform(pose);
        r->bt->setWorldTransform(pose);
        if (r->inBullet) world_->updateSingleAabb(r->bt.get());
    }
}

void PhysicsWorld::SyncBody(BodyEntry& b) {
    if (!b.bt) return;
    GameObject* go = b.go;
    Transform& t = go->transform();
    if (go->layer() != b.layer) {
        b.layer = go->layer();
        Readd(b);
        for (ColliderEntry* r : b.riders) {
            r->layer = b.layer;
            Readd(*r);
        }
    }
    RigidBody& rb = *b.rb;
    const bool moved = t.version() != b.seenVersion;
    if (moved && t.lossyScale() != b.builtScale) {
        Rebuild(go);
        return;
    }
    if (!moved && !rb.hasMovePosition_ && !rb.hasMoveRotation_) return;

    Vec3 pos;
    Quat rot;
    if (moved) {
        pos = t.position();
        rot = t.rotation();
    } else {
        ObjectPose(b, pos, rot);
    }
    if (rb.hasMovePosition_) pos = rb.movePosition_;
    if (rb.hasMoveRotation_) rot = glm::normalize(rb.moveRotation_);
    const bool scripted = rb.hasMovePosition_ || rb.hasMoveRotation_;
    rb.hasMovePosition_ = rb.hasMoveRotation_ = false;

    const btTransform pose = Pose(pos + rot * b.com, rot);
    if (b.dynamic) {
        b.bt->setInterpolationWorldTransform(pose);
        b.bt->activate(true);
    } else if (IsTeleport(b.bt->getInterpolationWorldTransform(), pose)) {
        b.bt->setInterpolationWorldTransform(pose);
    }
    b.bt->setWorldTransform(pose);
    if (b.inBullet) world_->updateSingleAabb(b.bt.get());
    if (scripted) t.SetPositionAndRotation(pos, rot);
    b.seenVersion = t.version();
    b.prevPos = b.curPos = pos;
    b.prevRot = b.curRot = rot;
    SyncRiders(b);
}

void PhysicsWorld::SyncStandalone(ColliderEntry& e) {
    if (!e.bt || e.rider) return;
    GameObject* go = e.go;
    if (go->layer() != e.layer) {
        e.layer = go->layer();
        Readd(e);
    }
    Transform& t = go->transform();
    if (t.version() == e.seenVersion) return;
    if (t.lossyScale() != e.builtScale) {
        Rebuild(go);
        return;
    }
    const Quat rot = t.rotation();
    const btTransform pose = Pose(t.position() + rot * e.offset, rot);
    if (e.fixed && e.steps > 0) {
        // Level geometry that moves becomes a kinematic mover: it now meets other
        // static pieces and pushes bodies with the speed of its motion.
        e.fixed = false;
        const bool wasIn = e.inBullet;
        RemoveFromBullet(e);
        e.bt->setCollisionFlags((e.bt->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
        e.bt->forceActivationState(DISABLE_DEACTIVATION);
        if (wasIn) AddToBullet(e);
    }
    if (e.fixed || IsTeleport(e.bt->getInterpolationWorldTransform(), pose))
        e.bt->setInterpolationWorldTransform(pose);
    e.bt->setWorldTransform(pose);
    if (e.inBullet) world_->updateSingleAabb(e.bt.get());
    e.seenVersion = t.version();
}

void PhysicsWorld::Sync() {
    ProcessDirty();
    for (auto& b : bodies_) SyncBody(*b);
    for (auto& e : colliders_) SyncStandalone(*e);
    ProcessDirty();  // scale changes found above
}

void PhysicsWorld::WriteBack() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        if (!b.bt || !b.inBullet || !b.dynamic) continue;
        if (!b.bt->isActive()) {
            b.prevPos = b.curPos;
            b.prevRot = b.curRot;
            continue;
        }
        Vec3 pos;
        Quat rot;
        ObjectPose(b, pos, rot);
        b.prevPos = b.curPos;
        b.prevRot = b.curRot;
        b.curPos = pos;
        b.curRot = rot;
        Transform& t = b.go->transform();
        t.SetPositionAndRotation(pos, rot);
        b.seenVersion = t.version();
        SyncRiders(b);
    }
}

void PhysicsWorld::KeepSprungJointsAwake() {
    // Bullet lets a slow body fall asleep, and a spring near its target pushes
    // slowly: a sprung door would hang a few degrees off its rest pose for good.
    // A body stays awake while its spring still has more than a degree to go.
    constexpr float kRestDegrees = 1.0f;
    for (auto& j : joints_) {
        if (!j->constraint || !j->constraint->isEnabled() || !j->joint->useSpring()) continue;
        BodyEntry* b = j->body;
        if (!b || !b->dynamic || !b->inBullet || b->bt->isActive()) continue;
        j->constraint->calculateTransforms();
        const float angle = -glm::degrees(static_cast<float>(j->constraint->getAngle(0)));
        float error = std::fmod(std::fabs(angle - j->joint->spring().targetPosition), 360.0f);
        if (error > 180.0f) error = 360.0f - error;
        if (error > kRestDegrees) b->bt->activate(true);
    }
}

void PhysicsWorld::Step(float dt) {
    Sync();
    KeepSprungJointsAwake();
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    WriteBack();
    for (auto& e : colliders_) {
        if (!e->inBullet) continue;
        if (e->fixed && e->bt->getActivationState() == ACTIVE_TAG)
            e->bt->forceActivationState(ISLAND_SLEEPING);
        ++e->steps;
    }
    ReportTriggers();
}

void PhysicsWorld::Interpolate() {
    const auto& rt = RT();
    const float alpha =
        rt.fixedDeltaTime > 0
            ? std::clamp(static_cast<float>(rt.fixedAccum / rt.fixedDeltaTime), 0.0f, 1.0f)
            : 1.0f;
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        if (!b.rb->interpolate() || !b.dynamic || !b.inBullet || !b.havePoses) continue;
        Transform& t = b.go->transform();
        if (t.version() != b.seenVersion) continue;  // moved by code since the step
        // The pose shown lags one step behind, blending toward the newest one.
        t.SetPositionAndRotation(glm::mix(b.prevPos, b.curPos, alpha),
                                 glm::slerp(b.prevRot, b.curRot, alpha));
        b.seenVersion = t.version();
    }
}

// ---- trigger reports ----------------------------------------------------------

void PhysicsWorld::ReportTriggers() {
    std::map<PairKey, Pair> now;
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        auto* w0 = static_cast<const WorldObject*>(m->getBody0()->getUserPointer());
        auto* w1 = static_cast<const WorldObject*>(m->getBody1()->getUserPointer());
        if (!w0 || !w1 || (!w0->trigger && !w1->trigger)) continue;
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > 0) continue;
            Collider* c0 = Resolve(m->getBody0(), pt.m_index0);
            Collider* c1 = Resolve(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->serial_ > c1->serial_) std::swap(c0, c1);
            now.emplace(PairKey{c0->serial_, c1->serial_}, Pair{c0, c1});
        }
    }

    struct Event {
        Report kind;
        PairKey key;
        Pair pair;
    };
    std::vector<Event> events;
    for (auto& [key, pair] : pairs_)
        if (!now.count(key)) events.push_back({Report::Exit, key, pair});
    for (auto& [key, pair] : now)
        if (!pairs_.count(key)) events.push_back({Report::Enter, key, pair});
    for (auto& [key, pair] : now)
        if (pairs_.count(key)) events.push_back({Report::Stay, key, pair});
    pairs_ = std::move(now);

    for (Event& ev : events) {
        Collider* a = ev.pair.a.Get();
        Collider* b = ev.pair.b.Get();
        if (!a || !b) continue;
        // A handler may have taken one of them out already (its leave was reported then).
        if (ev.kind != Report::Exit && !pairs_.count(ev.key)) continue;
        Dispatch(ev.kind, *a, *b);
    }
}

void PhysicsWorld::Dispatch(Report kind, Collider& a, Collider& b) {
    Collider* first = &a;
    Collider* second = &b;
    if (!a.isTrigger() && b.isTrigger()) std::swap(first, second);
    Ref<Collider> r1(first), r2(second);
    DispatchTo(first->gameObject(), kind, *second);
    if (!r1 || !r2) return;
    DispatchTo(second->gameObject(), kind, *first);
}

void PhysicsWorld::DispatchTo(GameObject* go, Report kind, Collider& other) {
    std::vector<Ref<Component>> targets;
    for (Component* c : go->GetComponents<Component>()) targets.emplace_back(c);
    Ref<Collider> otherRef(&other);
    const char* what = ReportName(static_cast<int>(kind));
    for (auto& r : targets) {
        Component* c = r.Get();
        if (!c) continue;
        if (!otherRef) return;
        Lifecycle::Guard(c, what, [&] {
            switch (kind) {
                case Report::Enter:
                    c->OnTriggerEnter(other);
                    break;
                case Report::Stay:
                    c->OnTriggerStay(other);
                    break;
                case Report::Exit:
                    c->OnTriggerExit(other);
                    break;
            }
        });
    }
}

// ---- queries ------------------------------------------------------------------

namespace {
constexpr float kLongestRay = 1e5f;  // [m] stands in for an unbounded ray
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& from, const Vec3& dir,
                                                float maxDistance, uint32_t mask, bool triggers) {
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
    Sync();
    const Vec3 d = dir / len;
    const float dist = std::min(maxDistance, kLongestRay);
    ClosestRay cb(mask, triggers);
    world_->rayTest(ToBt(from), ToBt(from + d * dist), cb);
    if (!cb.hasHit()) return std::nullopt;
    Collider* c = Resolve(cb.m_collisionObject, cb.child);
    if (!c) return std::nullopt;
    RaycastHit hit;
    hit.collider = c;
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
    std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
        if (x.distance != y.distance) return x.distance < y.distance;
        return x.collider->serial_ < y.collider->serial_;
    });
    return out;
}

std::optional<RaycastHit> PhysicsWorld::RaycastOne(const Collider& c, const Vec3& from,
                                                   const Vec3& dir, float maxDistance) {
    const float len = glm::length(dir);
    if (!(len > 1e-12f) || !(maxDistance > 0)) return std::nullopt;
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
    e = EntryOf(&c);
    if (!e || !e->shape) return std::nullopt;

    btCollisionObject* object = nullptr;
    btTransform pose;
    if (e->body) {
        object = e->body->bt.get();
        btTransform child;
        child.setIdentity();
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
    btCollisionWorld::rayTestSingle(fromT, toT, object, e->shape.get(), pose, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.collider = const_cast<Collider*>(&c);
    hit.distance = dist * cb.m_closestHitFraction;
    hit.point = from + d * hit.distance;
    hit.normal = glm::normalize(ToVec3(cb.m_hitNormalWorld));
    return hit;
}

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

void PhysicsWorld::GetColliders(std::vector<Collider*>& out) const {
    for (auto& e : colliders_) out.push_back(e->collider);
}

void PhysicsWorld::SetGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (auto& b : bodies_)
        if (b->bt) {
            ApplyBodySettings(*b);
            if (b->dynamic) b->bt->activate(true);
        }
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::Error("IgnoreLayerCollision: layers {} and {} must be in 0..31", a, b);
        return;
    }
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
    for (auto& bp : bodies_)
        if (bp->bt && bp->dynamic) bp->bt->activate(true);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !LayersCollide(a, b);
}

}  // namespace engine
