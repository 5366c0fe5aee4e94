#pragma once
// A vision source of the fog of war: a point with a range that clears the fog
// around it. Made and owned by its VisionComponent (game/fog/vision_component.h)
// and listed, while it is registered, by the VisionHandler.

#include "engine/core/math.h"
#include "game/fog/vision_point.h"

namespace game {

class Vision {
  public:
    // At the world origin until SetPosition. [Units: world units]
    explicit Vision(float range) : m_Range(range) {}

    void SetPosition(const engine::Vec3& worldposition) { m_Position = worldposition; }
    void SetRange(float range) { m_Range = range; }
    // The same range and position.
    VisionPoint GetVisionPoint() const { return {m_Range, m_Position}; }

    float m_Range = 0;                 // [Units: world units]
    engine::Vec3 m_Position{0, 0, 0};  // world position
};

}  // namespace game
