#pragma once
// Makes its object a vision source of the fog of war: from its first frame
// until it is destroyed it is registered with the VisionHandler, at the
// object's world position (the world origin until its first update) and with
// m_VisionRange, both refreshed every frame, so a changed range counts from
// the next frame.

#include <memory>

#include "engine/core/component.h"
#include "game/fog/vision.h"

namespace game {

class VisionComponent : public engine::Component {
  public:
    float m_VisionRange = 5;           // [Units: world units] [Limit: >= 0]
    std::shared_ptr<Vision> m_Vision;  // the source it registered; null before its first frame

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace game
