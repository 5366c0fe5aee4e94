/*
 * Carries poses between game transforms and Bullet around each fixed step. Step runs Sync to push
 * transforms into Bullet, simulates, lets WriteBack copy the results out, then reports triggers;
 * Interpolate blends the last two poses for display. The shared marker is seenVersion: a transform
 * with another version was moved by other code and has to be pushed to Bullet. Whatever writes a
 * transform here must therefore store the new version, or its own write would look like such a
 * move.
 */
#include "engine/physics/internal/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/time.h"

namespace engine {

// Undoes the centre of mass shift that SyncBody adds: an upright body with com y 1 and Bullet
// origin at y 3 has its object at y 2.
void PhysicsWorld::ObjectPose(const BodyEntry& b, Vec3& pos, Quat& rot) {
    const btTransform& t = b.bt->getWorldTransform();
    rot = ToQuat(t.getRotation());
    pos = ToVec3(t.getOrigin()) - rot * b.com;
}

void PhysicsWorld::ProcessDirty() {
    while (!dirty_.empty()) {
        std::vector<Ref<GameObject>> batch;
        // Rebuild may mark more objects, so the batch is swapped out first and the loop runs until
        // nothing new is queued.
        batch.swap(dirty_);
        for (auto& r : batch)
            if (GameObject* go = r.Get()) Rebuild(go);
    }
    // Joints come after the rebuilds because BuildJoint needs bodies that are already in Bullet.
    // One that still cannot be built waits until the flag is set again.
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
        // Queries can run between steps, so the broadphase box is updated right away.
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
            // Riders take the body's layer, not that of their own object.
            r->layer = b.layer;
            Readd(*r);
        }
    }
    RigidBody& rb = *b.rb;
    const bool moved = t.version() != b.seenVersion;
    // The shapes were built for one scale, so a new scale needs a rebuild. The entry is not
    // touched after that, as Rebuild may have replaced what it holds.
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
        // If only a position or only a rotation was requested, the other half keeps its current
        // value from Bullet.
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
    // Equal poses stop Interpolate from sliding the object across the jump.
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
    // Moves made before the first step count as placement, so the piece stays static.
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
    // A piece that has just become a mover skips this unless it teleported, so its first move
    // already has a speed.
    if (e.fixed || IsTeleport(e.bt->getInterpolationWorldTransform(), pose))
        e.bt->setInterpolationWorldTransform(pose);
    e.bt->setWorldTransform(pose);
    if (e.inBullet) world_->updateSingleAabb(e.bt.get());
    e.seenVersion = t.version();
}

void PhysicsWorld::Sync() {
    if (layersVersion_ != Layers::version()) ApplyLayerTable();
    ProcessDirty();
    for (auto& b : bodies_) SyncBody(*b);
    for (auto& e : colliders_) SyncStandalone(*e);
    ProcessDirty();  // scale changes found above
}

void PhysicsWorld::WriteBack() {
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        if (!b.bt || !b.inBullet || !b.dynamic) continue;
        // A sleeping body has no new pose. Making both poses equal lets Interpolate settle on the
        // final one.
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
        // Measures the shorter way round: an angle of -170 with a target of 170 differs by 340,
        // which becomes 20 degrees.
        float error = std::fmod(std::fabs(angle - j->joint->spring().targetPosition), 360.0f);
        if (error > 180.0f) error = 360.0f - error;
        if (error > kRestDegrees) b->bt->activate(true);
    }
}

void PhysicsWorld::Step(float dt) {
    Sync();
    KeepSprungJointsAwake();
    // With zero substeps allowed, Bullet advances once by exactly dt and carries no time over.
    world_->stepSimulation(dt, 0, dt);
    ++steps_;
    WriteBack();
    for (auto& e : colliders_) {
        if (!e->inBullet) continue;
        // Bullet skips a pair only if neither object is active, so an active fixed piece would
        // keep its pairs with sleeping bodies in work.
        if (e->fixed && e->bt->getActivationState() == ACTIVE_TAG)
            e->bt->forceActivationState(ISLAND_SLEEPING);
        ++e->steps;
    }
    // Runs after WriteBack, so handlers see the transforms of this step.
    ReportTriggers();
}

void PhysicsWorld::Interpolate() {
    const float alpha = Time::fixedStepFraction();
    for (auto& bp : bodies_) {
        BodyEntry& b = *bp;
        if (!b.rb->interpolate() || !b.dynamic || !b.inBullet || !b.havePoses) continue;
        Transform& t = b.go->transform();
        if (t.version() != b.seenVersion) continue;  // moved by code since the step
        // The pose shown lags one step behind, blending toward the newest one.
        t.SetPositionAndRotation(glm::mix(b.prevPos, b.curPos, alpha),
                                 glm::slerp(b.prevRot, b.curRot, alpha));
        // Marks the blended pose as seen, so the next Sync does not push it into Bullet as a move.
        b.seenVersion = t.version();
    }
}

}  // namespace engine
