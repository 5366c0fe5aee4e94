#pragma once
// A hinge: holds its object's RigidBody to the world, or to another body, so
// that it only turns about one axis through an anchor point (a swinging door).
// The hinge angle is 0 at the pose the body had when the joint joined the
// world and grows with rotation about `axis` (right-hand rule in the numbers of
// the world's coordinates, the same sense as math::Euler).
//
// The joint acts while it and the body are enabled and the body is dynamic; a
// kinematic body holds still and the joint waits. Needs a RigidBody on the same
// object (logged as an error otherwise).

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class RigidBody;
class PhysicsWorld;

struct JointLimits {
    float min = -90;  // [Units: degrees] [Limit: -180..0]
    float max = 90;   // [Units: degrees] [Limit: 0..180]
};

// A spring toward `targetPosition`: torque = spring * error - damper * speed.
struct JointSpring {
    float spring = 0;          // [Units: N·m per radian] [Limit: >= 0]
    float damper = 0;          // [Units: N·m·s per radian] [Limit: >= 0]
    float targetPosition = 0;  // [Units: degrees] the rest angle
};

class HingeJoint : public Component {
  public:
    ~HingeJoint() override;

    // Body at the other end, or nullptr for the world. Change only before the
    // joint first joins the world (later changes rebuild it with a new zero angle).
    RigidBody* connectedBody() const { return connectedBody_.Get(); }
    void SetConnectedBody(RigidBody* body);
    // [Units: m] in the object's local space.
    Vec3 anchor() const { return anchor_; }
    void SetAnchor(const Vec3& a);
    // Unit axis in the object's local space.
    Vec3 axis() const { return axis_; }
    void SetAxis(const Vec3& a);

    bool useLimits() const { return useLimits_; }
    void SetUseLimits(bool on);
    JointLimits limits() const { return limits_; }
    void SetLimits(const JointLimits& l);

    bool useSpring() const { return useSpring_; }
    void SetUseSpring(bool on);
    JointSpring spring() const { return spring_; }
    void SetSpring(const JointSpring& s);

    // [Units: degrees] current hinge angle; 0 while the joint is not in the world.
    float angle() const;
    // [Units: degrees/s] rate of change of angle().
    float velocity() const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;
    void Changed(bool frameChanged);  // a new frame rebuilds the joint
    Ref<RigidBody> connectedBody_;
    Vec3 anchor_{0, 0, 0};
    Vec3 axis_{0, 1, 0};
    bool useLimits_ = false;
    JointLimits limits_;
    bool useSpring_ = false;
    JointSpring spring_;
    void* entry_ = nullptr;  // the world's record while in the world
};

}  // namespace engine
