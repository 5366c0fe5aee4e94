/*
 * Drives the rig from the mouse in a fixed order each frame. It updates the zoom, places the
 * tilted camera child at that distance, scrolls the rig when the pointer is near a border, and
 * finally clamps the rig to its limits.
 */
#include "apps/fog_test/camera_movement.h"

#include <algorithm>

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/input.h"

namespace fog_test {

// The child and the current zoom are left out, since Start sets both.
void CameraMovement::Reflect(engine::Reflector& r) {
    r.Field("m_MaxZoomDistance", m_MaxZoomDistance);
    r.Field("m_MinZoomDistance", m_MinZoomDistance);
    r.Field("m_ZoomSpeed", m_ZoomSpeed);
    r.Field("m_Angle", m_Angle);
    r.Field("m_MoveSpeed", m_MoveSpeed);
    r.Field("m_BorderDistance", m_BorderDistance);
    r.Field("m_MinX", m_MinX);
    r.Field("m_MaxX", m_MaxX);
    r.Field("m_MinY", m_MinY);
    r.Field("m_MaxY", m_MaxY);
}

void CameraMovement::Start() {
    m_CurrentZoomLevel = m_MaxZoomDistance;
    // A rig without children still scrolls; Update then skips the camera placement.
    m_Child = gameObject()->childCount() > 0 ? gameObject()->GetChild(0) : nullptr;
}

void CameraMovement::Update() {
    using engine::Vec3;
    const float dt = engine::Time::deltaTime();
    // Scrolling up brings the camera closer. At 60 frames a second one wheel step changes the
    // distance by 300 / 60 = 5 units.
    m_CurrentZoomLevel =
        std::clamp(m_CurrentZoomLevel - engine::Input::mouseScrollDelta() * m_ZoomSpeed * dt,
                   m_MinZoomDistance, m_MaxZoomDistance);
    if (engine::GameObject* child = m_Child.Get()) {
        engine::Transform& t = child->transform();
        const engine::Quat tilt = glm::angleAxis(glm::radians(m_Angle), -t.right());
        // At distance 25 and angle 30 the camera is about 21.7 units up and 12.5 to the side, and
        // the pitch of 90 - 30 = 60 below points it back at the rig.
        t.SetLocalPosition(tilt * Vec3(0, 1, 0) * m_CurrentZoomLevel);
        t.SetLocalEulerAngles({90 - m_Angle, 180, 0});
    }

    engine::Transform& rig = transform();
    const engine::Vec2 screen = engine::Input::screenSize();
    const engine::Vec2 pointer = engine::Input::mousePosition();
    const Vec3 step = Vec3(dt * m_MoveSpeed);
    // Guards the divisions below against a screen without a size.
    if (screen.x > 0 && screen.y > 0) {
        const float px = pointer.x * 100 / screen.x;
        const float py = pointer.y * 100 / screen.y;
        if (px >= 0 && px <= 100) {
            // The camera is turned by 180 degrees, so the left of the screen is world +X, and the
            // double minus moves that way. On a screen 1920 wide the border strip is 96 pixels.
            if (px < m_BorderDistance) rig.SetPosition(rig.position() - Vec3(-1, 0, 0) * step);
            if (px > 100 - m_BorderDistance) rig.SetPosition(rig.position() - Vec3(1, 0, 0) * step);
        }
        if (py >= 0 && py <= 100) {
            if (py < m_BorderDistance) rig.SetPosition(rig.position() - Vec3(0, 0, -1) * step);
            if (py > 100 - m_BorderDistance) rig.SetPosition(rig.position() - Vec3(0, 0, 1) * step);
        }
    }
    // Clamping after both axes have moved keeps the rig inside even when a long frame makes a
    // large step. The height is left alone.
    Vec3 p = rig.position();
    p.x = std::clamp(p.x, m_MinX, m_MaxX);
    p.z = std::clamp(p.z, m_MinY, m_MaxY);
    rig.SetPosition(p);
}

}  // namespace fog_test
