/*
 * Turns an object's colliders and rigid body into Bullet shapes and bodies. Rebuild drives the
 * work: it withdraws the old Bullet objects, refreshes shapes through BuildShape, then makes
 * either one standalone body per collider or a compound of the solid ones with the rest as riders.
 * ApplyKinematic and then ApplyBodySettings copy the component's settings onto a new body before
 * it joins the world. AddToBullet and RemoveFromBullet keep inBullet true to the world's contents,
 * and an object must be out of Bullet before its body or shape is freed.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

void PhysicsWorld::AddToBullet(WorldObject& w) {
    if (w.inBullet || !w.bt) return;
    // Group and mask let everything through, which leaves the decision to PairFilter.
    world_->addRigidBody(w.bt.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    w.inBullet = true;
    // This has to follow addRigidBody, which puts static bodies to sleep.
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

// Removal discards the object's cached pairs, and adding it back runs them through the filter
// again. An object that is not in Bullet stays out.
void PhysicsWorld::Readd(WorldObject& w) {
    if (!w.inBullet) return;
    RemoveFromBullet(w);
    AddToBullet(w);
}

void PhysicsWorld::BuildShape(ColliderEntry& e, const Vec3& scale) {
    // The mesh shape points into meshArray, which points into the two vectors, so they are
    // released in that order.
    e.shape.reset();
    e.meshArray.reset();
    e.meshVertices.clear();
    e.meshIndices.clear();
    // Sizes use the absolute scale, while offsets below use the signed one, so a mirrored object
    // moves its centres across without negative extents.
    const Vec3 s = glm::abs(scale);
    Collider* c = e.collider;
    switch (c->type()) {
        case ColliderType::Box: {
            auto* box = static_cast<BoxCollider*>(c);
            // Flat boxes keep a sliver of thickness: size (2, 1, 0) at scale (1, -2, 1) gives half
            // extents (1, 1, 0.0001).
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
            // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 3, 2)
            // becomes 1.5.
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
            // The collider's height includes both caps, but Bullet wants only the part between
            // them. Height 2 with radius 0.5 leaves 1; height 1 or less leaves 0, which is a
            // sphere.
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
            // Scale is baked into the vertices, so a scale change means building the mesh again.
            for (const Vec3& p : v) e.meshVertices.push_back(ToBt(p * scale));
            int dropped = 0;
            // One or two leftover indices at the end are ignored: 7 indices yield two triangles.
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
                // Keeps the shape non-null, since makeStandalone hands it to Bullet even when no
                // triangle is usable.
                e.shape = std::make_unique<btEmptyShape>();
            } else {
                // Bullet reads these vectors in place, so they must not be resized while the shape
                // lives. The stride is that of btVector3, which is wider than three floats.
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
    // Only the first body that is in the world counts; further ones on the object are passed over.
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
            // An unchanged version means nobody moved the object since the world last looked, so
            // Bullet's pose is the exact one; the transform may hold a pose blended for drawing. A
            // changed version means code moved the object, and its transform wins.
            if (t.version() == b->seenVersion) ObjectPose(*b, pos, rot);
            lin = b->bt->getLinearVelocity();
            ang = b->bt->getAngularVelocity();
        }
        // Joints refer to the Bullet body that is about to be freed, so they must go first.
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
        // An unchanged shape is reused, which spares a mesh from having its triangle tree built
        // again.
        if (e->shapeDirty || e->builtScale != scale) BuildShape(*e, scale);
        e->seenVersion = t.version();
    }

    auto makeStandalone = [&](ColliderEntry& e, const Vec3& p, const Quat& q, bool moving) {
        // Zero mass makes the body static in Bullet; the flags below turn it kinematic if it has
        // to move.
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        e.bt = std::make_unique<btRigidBody>(info);
        e.bt->setUserPointer(static_cast<WorldObject*>(&e));
        int flags = e.bt->getCollisionFlags();
        // Overlaps are still detected, but nothing is pushed.
        if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (moving) {
            flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) |
                    btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        e.bt->setCollisionFlags(flags);
        if (moving) e.bt->forceActivationState(DISABLE_DEACTIVATION);
        // The offset turns with the object: at position (1, 0, 0) and 90 degrees about Y, an
        // offset of (1, 0, 0) ends up at (1, 0, -1).
        const btTransform pose = Pose(p + q * e.offset, q);
        e.bt->setWorldTransform(pose);
        // Bullet derives a kinematic body's velocity from the gap between these two transforms, so
        // equal ones keep it from starting with a kick.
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
    // Triggers and meshes stay out of the compound and become riders further down.
    for (ColliderEntry* e : cols)
        if (!e->trigger && e->collider->type() != ColliderType::Mesh) solids.push_back(e);
    float volume = 0;
    for (ColliderEntry* e : solids) volume += e->volume;
    // Each shape weighs in by its share of the volume: volumes 1 and 3 at x = 0 and x = 4 put the
    // centre at x = 3.
    b->com = Vec3(0);
    for (ColliderEntry* e : solids)
        b->com += e->offset *
                  (volume > 0 ? e->volume / volume : 1.0f / static_cast<float>(solids.size()));
    btVector3 inertia(0, 0, 0);  // per kilogram
    for (ColliderEntry* e : solids) {
        const float m = volume > 0 ? e->volume / volume : 1.0f / static_cast<float>(solids.size());
        btVector3 li;
        e->shape->calculateLocalInertia(m, li);
        // Parallel axis theorem: each shape adds its share of mass times its squared distance from
        // the axis. In the example above, the distances 3 and 1 add 0.25 * 9 + 0.75 * 1 = 3 about
        // Y and Z, and nothing about X.
        const Vec3 d = e->offset - b->com;
        inertia +=
            li + m * btVector3(d.y * d.y + d.z * d.z, d.x * d.x + d.z * d.z, d.x * d.x + d.y * d.y);
    }
    // Kept per kilogram so that a new mass needs only a multiplication, not a rebuild.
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
            // Bullet turns a body about its origin, so the children shift to put the centre of
            // mass there.
            child.setOrigin(ToBt(solids[i]->offset - b->com));
            b->compound->addChildShape(child, solids[i]->shape.get());
            solids[i]->body = b;
            // Must equal the position in children, which Resolve uses to map a Bullet child index
            // back to its collider.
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
    // Order matters: this sets b->dynamic, which ApplyBodySettings reads, and zeroes the
    // velocities, which are restored afterwards. The gravity flag must also be in place before
    // AddToBullet, because Bullet gives world gravity to bodies that join without it.
    ApplyKinematic(*b);
    ApplyBodySettings(*b);
    if (b->dynamic) {
        b->bt->setLinearVelocity(lin);
        b->bt->setAngularVelocity(ang);
    }
    AddToBullet(*b);
    // Marks the transform as seen, so the next rebuild trusts Bullet's pose unless code moves the
    // object.
    b->seenVersion = t.version();
    b->builtScale = scale;
    // On the first build both poses are the same, so blending does not sweep in from the origin;
    // later rebuilds keep the history.
    if (!b->havePoses) {
        b->prevPos = b->curPos = pos;
        b->prevRot = b->curRot = rot;
        b->havePoses = true;
    }

    for (ColliderEntry* e : cols) {
        if (e->body) continue;
        e->rider = b;
        // A rider moves with its body, so ShouldPair must not take it for fixed geometry.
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
        // Setting zero mass raises Bullet's static flag; writing the flags prepared above clears
        // it again, so this order must stay.
        bt.setMassProps(0, zero);
        bt.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        bt.forceActivationState(DISABLE_DEACTIVATION);
        b.dynamic = false;
    } else {
        bt.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        bt.setMassProps(b.rb->mass(), b.inertia * b.rb->mass());
        bt.forceActivationState(ACTIVE_TAG);
        // Gives the body the full resting time before it may fall asleep.
        bt.setDeactivationTime(0);
        b.dynamic = true;
    }
    // The world-space tensor is derived from the mass properties and would otherwise keep its old
    // value.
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
    // Drag is an exponential decay rate, while Bullet expects the fraction of velocity lost per
    // second, hence the conversion.
    bt.setDamping(Damping(rb.drag()), Damping(rb.angularDrag()));
    // A kinematic body must keep its zero mass.
    if (b.dynamic) {
        bt.setMassProps(rb.mass(), b.inertia * rb.mass());
        bt.updateInertiaTensor();
    }
    int flags = bt.getFlags();
    if (rb.useGravity()) {
        bt.setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        bt.setGravity(ToBt(gravity_));
    } else {
        // The flag stops the world from handing its gravity back, and the zero below removes what
        // the body already had.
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
    // The factors only scale later changes, so motion already under way along a frozen axis is
    // removed here: (1, -5, 0) with FreezePositionY becomes (1, 0, 0).
    bt.setLinearVelocity(bt.getLinearVelocity() * linear);
    bt.setAngularVelocity(bt.getAngularVelocity() * angular);
}

}  // namespace engine
