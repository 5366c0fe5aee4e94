/*
 * Carries out the component side of a rigid body. Setters store their value and push it to the
 * simulation through Changed, while forces, velocities and sleep act directly on the Bullet body
 * that Built returns. entry_ ties the component to the world's record; without it, settings are
 * only stored and forces are dropped. Angular velocities are converted between degrees here and
 * radians in Bullet. MovePosition and MoveRotation only leave a request for the next step.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/physics/internal/physics_world.h"

namespace engine {

namespace {

// The body as Bullet has it, built first if it was added since the last step;
// nullptr while the body is not in the world.
btRigidBody* Built(const RigidBody* rb) {
    BodyEntry* b = PhysicsWorld::EntryOf(rb);
    if (!b) return nullptr;
    if (!b->bt)
        if (auto* w = PhysicsWorld::Find()) w->ProcessDirty();
    // Looked up afresh because ProcessDirty may have altered the record; the Bullet body can still
    // be missing afterwards.
    b = PhysicsWorld::EntryOf(rb);
    return b ? b->bt.get() : nullptr;
}

btVector3 Radians(const Vec3& degrees) {
    return ToBt(glm::radians(degrees));
}

// World inertia tensor times `v` (Bullet keeps only its inverse).
btVector3 InertiaTimes(const btRigidBody& bt, const btVector3& v) {
    const btMatrix3x3& inv = bt.getInvInertiaTensorWorld();
    // A body without solid shapes has zero inertia, for which Bullet stores a zero inverse. That
    // cannot be inverted, so the result is zero and the torque has no effect.
    if (std::abs(inv.determinant()) < 1e-12f) return btVector3(0, 0, 0);
    return inv.inverse() * v;
}

}  // namespace

RigidBody::~RigidBody() {
    if (entry_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveBody(this);
}

void RigidBody::OnEnable() {
    PhysicsWorld::Get().AddBody(this);
}

void RigidBody::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveBody(this);
}

void RigidBody::Changed() {
    if (!entry_) return;
    if (auto* w = PhysicsWorld::Find()) w->BodySettingsChanged(this);
}

void RigidBody::SetMass(float kg) {
    // Bullet treats zero mass as immovable, so SetMass(0) stores 1e-6 and the body stays dynamic.
    mass_ = std::max(kg, 1e-6f);
    Changed();
}
void RigidBody::SetDrag(float d) {
    drag_ = std::max(d, 0.0f);
    Changed();
}
void RigidBody::SetAngularDrag(float d) {
    angularDrag_ = std::max(d, 0.0f);
    Changed();
}
void RigidBody::SetUseGravity(bool on) {
    useGravity_ = on;
    Changed();
}
void RigidBody::SetConstraints(RigidbodyConstraints c) {
    constraints_ = c;
    Changed();
}

void RigidBody::SetIsKinematic(bool kinematic) {
    // Switching stops the body, so setting the same value again must not get that far.
    if (kinematic == isKinematic_) return;
    isKinematic_ = kinematic;
    if (!entry_) return;
    if (auto* w = PhysicsWorld::Find()) w->KinematicChanged(this);
}

Vec3 RigidBody::velocity() const {
    btRigidBody* bt = Built(this);
    return bt && !isKinematic_ ? ToVec3(bt->getLinearVelocity()) : Vec3(0);
}
void RigidBody::SetVelocity(const Vec3& v) {
    btRigidBody* bt = Built(this);
    if (!bt || isKinematic_) return;
    // The factor is 0 on frozen axes: with FreezePositionY, a velocity of (1, 2, 3) becomes (1, 0,
    // 3).
    bt->setLinearVelocity(ToBt(v) * bt->getLinearFactor());
    bt->activate(true);
}
Vec3 RigidBody::angularVelocity() const {
    btRigidBody* bt = Built(this);
    return bt && !isKinematic_ ? glm::degrees(ToVec3(bt->getAngularVelocity())) : Vec3(0);
}
void RigidBody::SetAngularVelocity(const Vec3& degreesPerSecond) {
    btRigidBody* bt = Built(this);
    if (!bt || isKinematic_) return;
    bt->setAngularVelocity(Radians(degreesPerSecond) * bt->getAngularFactor());
    bt->activate(true);
}

Vec3 RigidBody::position() const {
    // A pending move is reported at once, before any step has carried it out.
    if (hasMovePosition_) return movePosition_;
    BodyEntry* b = PhysicsWorld::EntryOf(this);
    // Unlike the velocity getters, this does not force a build; until the body exists, the
    // object's transform is the answer.
    if (!b || !b->bt) return gameObject() ? transform().position() : Vec3(0);
    Vec3 p;
    Quat q;
    PhysicsWorld::ObjectPose(*b, p, q);
    return p;
}
Quat RigidBody::rotation() const {
    if (hasMoveRotation_) return moveRotation_;
    BodyEntry* b = PhysicsWorld::EntryOf(this);
    if (!b || !b->bt) return gameObject() ? transform().rotation() : Quat(1, 0, 0, 0);
    Vec3 p;
    Quat q;
    PhysicsWorld::ObjectPose(*b, p, q);
    return q;
}

void RigidBody::MovePosition(const Vec3& p) {
    movePosition_ = p;
    hasMovePosition_ = true;
}
void RigidBody::MoveRotation(const Quat& q) {
    moveRotation_ = glm::normalize(q);
    hasMoveRotation_ = true;
}

void RigidBody::AddForce(const Vec3& force, ForceMode mode) {
    btRigidBody* bt = Built(this);
    if (!bt || isKinematic_) return;
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            bt->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying first cancels it: an acceleration of 3 on a 2
            // kg body is applied as 6 N.
            bt->applyCentralForce(f * mass_);
            break;
        case ForceMode::Impulse:
            bt->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            bt->applyCentralImpulse(f * mass_);
            break;
    }
    bt->activate(true);
}

void RigidBody::AddForceAtPosition(const Vec3& force, const Vec3& point, ForceMode mode) {
    btRigidBody* bt = Built(this);
    if (!bt || isKinematic_) return;
    // The lever arm runs from the centre of mass in world axes; a force straight through that
    // centre causes no spin.
    const btVector3 rel = ToBt(point) - bt->getCenterOfMassPosition();
    const btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            bt->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            bt->applyForce(f * mass_, rel);
            // Body inertia is proportional to mass, so this factor cancels mass from the spin as
            // well as from the linear motion.
            break;
        case ForceMode::Impulse:
            bt->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            bt->applyImpulse(f * mass_, rel);
            break;
    }
    bt->activate(true);
}

void RigidBody::AddTorque(const Vec3& torque, ForceMode mode) {
    btRigidBody* bt = Built(this);
    if (!bt || isKinematic_) return;
    const btVector3 t = ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            bt->applyTorque(t);
            break;
        case ForceMode::Acceleration:
            // Multiplying by the inertia tensor cancels the inverse inertia Bullet applies, so the
            // argument acts as an angular acceleration whatever the body's shape.
            bt->applyTorque(InertiaTimes(*bt, t));
            break;
        case ForceMode::Impulse:
            bt->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            bt->applyTorqueImpulse(InertiaTimes(*bt, t));
            break;
    }
    bt->activate(true);
}

bool RigidBody::IsSleeping() const {
    btRigidBody* bt = Built(this);
    return bt && !isKinematic_ && !bt->isActive();
}

void RigidBody::WakeUp() {
    if (btRigidBody* bt = Built(this); bt && !isKinematic_) bt->activate(true);
}

void RigidBody::Reflect(Reflector& r) {
    r.Field("mass", mass_);
    r.Field("drag", drag_);
    r.Field("angularDrag", angularDrag_);
    r.Field("useGravity", useGravity_);
    // Loaded into a copy so that SetIsKinematic still sees the old value. Writing isKinematic_
    // directly would make it return early, and the world would not hear of the switch.
    bool kinematic = isKinematic_;
    r.Field("isKinematic", kinematic);
    r.Field("interpolate", interpolate_);
    uint32_t constraints = static_cast<uint32_t>(constraints_);
    r.Field("constraints", constraints);
    if (r.mode() == Reflector::Mode::Load) {
        // A loaded mass has bypassed SetMass, so its lower bound is applied here.
        mass_ = std::max(mass_, 1e-6f);
        constraints_ = static_cast<RigidbodyConstraints>(constraints);
        SetIsKinematic(kinematic);
        Changed();
    }
}

}  // namespace engine
