#pragma once
// A rigid body: puts its object's solid colliders under physical simulation.
//
// Dynamic (not kinematic): gravity, forces, contacts and joints move it; after
// every physics step the body writes its pose into its object's transform.
// Setting the transform from code teleports the body at the next step (its
// velocity is kept).
// Kinematic: forces and contacts do not move it; it follows its object's
// transform (or MovePosition / MoveRotation) and pushes dynamic bodies out of
// its way with the velocity of that motion. A jump of more than 1 m or 1 radian
// in one step counts as a teleport and carries no velocity.
//
// The body's shape is the union of the enabled, non-trigger Box, Sphere and
// Capsule colliders on its own object; trigger colliders there ride along. The
// centre of mass is the volume-weighted centre of those shapes. Angles are in
// degrees, angular velocities in degrees per second.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,           // [N], spread over the coming step
    Impulse,         // [N·s], changes the velocity at once
    Acceleration,    // [m/s²], over the coming step, mass ignored
    VelocityChange,  // [m/s], at once, mass ignored
};
constexpr auto EnumNamesOf(ForceMode) {
    using enum ForceMode;
    return EnumNames<ForceMode>("ForceMode", {{Force, "Force"},
                                              {Impulse, "Impulse"},
                                              {Acceleration, "Acceleration"},
                                              {VelocityChange, "VelocityChange"}});
}

// Axes (world space) along or about which the body may not move.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) ==
           static_cast<uint32_t>(flag);
}

class RigidBody : public Component {
  public:
    ~RigidBody() override;

    float mass() const { return mass_; }  // [Units: kg] [Limit: > 0]
    void SetMass(float kg);
    // Linear drag: velocity decays as exp(-drag * t). [Units: 1/s] [Limit: >= 0]
    float drag() const { return drag_; }
    void SetDrag(float d);
    float angularDrag() const { return angularDrag_; }  // [Units: 1/s] [Limit: >= 0]
    void SetAngularDrag(float d);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool on);

    // Switchable at any time; takes effect at once. Becoming kinematic stops the
    // body (velocities zero); becoming dynamic starts it at rest.
    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool kinematic);

    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints c);

    // [Units: m/s], world space. Zero for a kinematic body; setting is ignored then.
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    // [Units: degrees/s] about the world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& degreesPerSecond);

    // The body's pose after the last step (or its object's pose before the first).
    Vec3 position() const;
    Quat rotation() const;
    // Moves the body to this pose at the next step: a kinematic body sweeps there
    // (pushing what is in the way), a dynamic one is placed there.
    void MovePosition(const Vec3& p);
    void MoveRotation(const Quat& q);

    // Applied at the next step (Force, Acceleration) or at once (Impulse,
    // VelocityChange); ignored while kinematic.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // `force` as with AddForce, acting at the world point `point`.
    void AddForceAtPosition(const Vec3& force, const Vec3& point,
                            ForceMode mode = ForceMode::Force);
    // Torque about the world axes: [N·m] for Force, [N·m·s] for Impulse.
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // A resting dynamic body sleeps until something touches or pushes it.
    bool IsSleeping() const;
    void WakeUp();

    // Draw-time smoothing: between physics steps the object's transform is set
    // to a blend of the last two step poses. Code that needs the exact pose reads
    // position() / rotation(). Off by default.
    bool interpolate() const { return interpolate_; }
    void SetInterpolate(bool on) { interpolate_ = on; }

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    void Changed();  // settings changed: push them to the simulation
    float mass_ = 1;
    float drag_ = 0;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool interpolate_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    // Pending moves for the next step.
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vec3 movePosition_{0, 0, 0};
    Quat moveRotation_{1, 0, 0, 0};
    void* entry_ = nullptr;  // the world's record while in the world
};

}  // namespace engine
