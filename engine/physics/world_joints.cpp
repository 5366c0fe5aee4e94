/*
 * Turns hinge joints into Bullet six-axis spring constraints and reads their angle and speed back.
 * A JointEntry outlives its constraint: DropJointsOn clears the constraint and sets
 * jointsPending_, and ProcessDirty later calls BuildJoint for entries that have none. The x axis
 * of the joint frames lies along the hinge, so angular axis 0, which is index 3 when all six axes
 * are counted, carries the limits, spring and angle.
 */
#include "engine/physics/internal/physics_world.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

void PhysicsWorld::DropJoint(JointEntry& j) {
    // The world keeps a raw pointer to the constraint, so it has to be removed before reset frees
    // it.
    if (j.constraint) world_->removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.body = j.connected = nullptr;
}

void PhysicsWorld::DropJointsOn(BodyEntry* b) {
    for (auto& j : joints_)
        if (j->constraint && (j->body == b || j->connected == b)) {
            // hasReference stays set, so the rebuilt joint keeps its old zero angle instead of
            // taking the current pose as zero.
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
    // Bullet's body origin is the centre of mass, so com is subtracted: anchor x 0.5 at scale 2
    // with com x 0.25 gives 0.75.
    btTransform frameB(ToBt(glm::rotation(Vec3(1, 0, 0), axis)),
                       ToBt(hinge.anchor() * scale - b->com));
    // The zero pose is captured once and reused by later rebuilds until the connected body or the
    // frame changes. It is stored relative to the connected object's own pose; the shift to its
    // centre of mass is applied afresh below.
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
        // Negation swaps the ends: limits of -10 and 90 degrees become lower -90 and upper 10, in
        // radians. Taking max and min also accepts limits given in reverse.
        const float lo = -glm::radians(std::max(h.limits().min, h.limits().max));
        const float hi = -glm::radians(std::min(h.limits().min, h.limits().max));
        // The equal zero limits on y and z lock those axes, leaving one axis to turn about.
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
    // Column 0 is the hinge axis in world space. The speed comes straight from the bodies, so
    // unlike the angle it needs no sign change.
    const btVector3 axis = j->constraint->getCalculatedTransformB().getBasis().getColumn(0);
    const btVector3 wb = j->constraint->getRigidBodyB().getAngularVelocity();
    const btVector3 wa = j->constraint->getRigidBodyA().getAngularVelocity();
    return glm::degrees(static_cast<float>((wb - wa).dot(axis)));
}

}  // namespace engine
