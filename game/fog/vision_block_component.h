#pragma once
// Makes its object's collider a vision blocker in the fog manager's blocking
// map (the cells whose centre lies over the collider's shape). Registered on
// its first frame (when a manager exists) until destroyed. With
// m_UpdateOnTransform on, a repeating timer checks every m_UpdateTimeInterval
// seconds whether the object's world position, rotation or scale changed and
// then registers it again; with it off the blocker keeps its first cells even
// if it moves.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class VisionBlockComponent : public engine::Component {
  public:
    bool m_UpdateOnTransform = false;
    float m_UpdateTimeInterval = 0.1f;       // [Units: s] [Limit: > 0]
    engine::Vec3 PreviousPosition{0, 0, 0};  // world position at the last registration
    engine::Vec3 PreviousRotation{0, 0,
                                  0};     // world Euler angles, degrees, at the last registration
    engine::Vec3 PreviousScale{1, 1, 1};  // world scale at the last registration
    engine::Ref<engine::Collider> m_Collider;  // the object's collider: the blocker's key

    // Registers the blocker again when its placement changed (and updating is on).
    void UpdateVisionBlocker();
    // Position, then rotation, then scale: the first that differs (squared
    // length of the difference at least 9.99999944e-11) gives true.
    bool HasTransformUpdated() const;

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnDestroy() override;

  private:
    void Remember();
};

}  // namespace game
