#pragma once
// Fog test bench: a top-down camera rig. Its first child is the camera, tilted
// by m_Angle and turned 180 degrees about the vertical, at m_CurrentZoomLevel
// from the rig; the scroll wheel zooms, and a pointer within m_BorderDistance
// percent of a screen border moves the rig towards that border, inside the
// limits (x in m_MinX..m_MaxX, z in m_MinY..m_MaxY).

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace fog_test {

class CameraMovement : public engine::Component {
  public:
    float m_MaxZoomDistance = 25;             // [Units: world units]
    float m_MinZoomDistance = 10;             // [Units: world units]
    float m_ZoomSpeed = 300;                  // world units per wheel step per second
    float m_Angle = 30;                       // [Units: degrees] tilt from straight down
    float m_MoveSpeed = 20;                   // [Units: world units per second]
    float m_BorderDistance = 5;               // [Units: percent of the screen]
    float m_MinX = -64, m_MaxX = 64;          // [Units: world units]
    float m_MinY = -64, m_MaxY = 64;          // limits along world Z [Units: world units]
    engine::Ref<engine::GameObject> m_Child;  // the camera object, the rig's first child
    float m_CurrentZoomLevel = 0;             // [Units: world units]

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void Update() override;
};

}  // namespace fog_test
