#pragma once
// Fog test bench: drives the unit (which has a NavMeshAgent) by pointer
// clicks: when the primary pointer goes down, a ray from the main camera
// through the pointer is cast up to 100 units against the layers of
// m_WalkableMask, and the agent walks to the hit point. A click that hits
// nothing leaves the destination unchanged.
//
// On its first frame it confines the pointer to the window (released when it
// is destroyed); a pointer that has not moved yet then sits at the centre, so
// the camera rig does not scroll off to a corner before the user moves it.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace fog_test {

class MovementComponent : public engine::Component {
  public:
    uint32_t m_WalkableMask = 0;  // layer mask of the ground that can be clicked (bit i: layer i)

    // The position is not used: the pointer is read again.
    void MapClick(const engine::Vec2& position);

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace fog_test
