/*
 * Stores a hinge's settings and hands joining, leaving and changes to the runtime's PhysicsWorld,
 * which holds the constraint. Setters write their field before calling Changed, since the world is
 * given only the joint to read from. Angle and velocity are asked of the world on each call.
 */
#include "engine/physics/hinge_joint.h"

#include "engine/core/reflect.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

HingeJoint::~HingeJoint() {
    // Find, unlike Get, creates no world, so destroying a joint late in teardown cannot bring one
    // up.
    if (entry_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveJoint(this);
}

void HingeJoint::OnEnable() {
    PhysicsWorld::Get().AddJoint(this);
}

void HingeJoint::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveJoint(this);
}

void HingeJoint::Changed(bool frameChanged) {
    // Outside the world there is no constraint to update; the field alone keeps the new value.
    if (!entry_) return;
    if (auto* w = PhysicsWorld::Find()) w->JointSettingsChanged(this, frameChanged);
}

void HingeJoint::SetConnectedBody(RigidBody* body) {
    connectedBody_ = body;
    Changed(true);
}
void HingeJoint::SetAnchor(const Vec3& a) {
    anchor_ = a;
    Changed(true);
}
void HingeJoint::SetAxis(const Vec3& a) {
    axis_ = a;
    Changed(true);
}
void HingeJoint::SetUseLimits(bool on) {
    useLimits_ = on;
    // Limits and spring leave the frame alone, so the joint keeps its zero angle.
    Changed(false);
}
void HingeJoint::SetLimits(const JointLimits& l) {
    limits_ = l;
    Changed(false);
}
void HingeJoint::SetUseSpring(bool on) {
    useSpring_ = on;
    Changed(false);
}
void HingeJoint::SetSpring(const JointSpring& s) {
    spring_ = s;
    Changed(false);
}

float HingeJoint::angle() const {
    auto* w = PhysicsWorld::Find();
    return w ? w->JointAngle(*this) : 0.0f;
}

float HingeJoint::velocity() const {
    auto* w = PhysicsWorld::Find();
    return w ? w->JointVelocity(*this) : 0.0f;
}

void HingeJoint::Reflect(Reflector& r) {
    r.Field("connectedBody", connectedBody_);
    r.Field("anchor", anchor_);
    r.Field("axis", axis_);
    r.Field("useLimits", useLimits_);
    r.Field("limitMin", limits_.min);
    r.Field("limitMax", limits_.max);
    r.Field("useSpring", useSpring_);
    r.Field("spring", spring_.spring);
    r.Field("damper", spring_.damper);
    r.Field("targetPosition", spring_.targetPosition);
    // Loading bypasses the setters, so one call with true covers a new body, anchor or axis too.
    if (r.mode() == Reflector::Mode::Load) Changed(true);
}

}  // namespace engine
