/*
 * Reads a camera's projection, picking ray and pose into plain values, so callers need not touch
 * the camera type themselves.
 */
#include "engine/ui/internal/camera_bridge.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"

namespace engine::ui::uicam {

Vec3 WorldToScreen(const Camera& cam, const Vec3& world) {
    return cam.WorldToScreenPoint(world);
}

void ScreenRay(const Camera& cam, const Vec2& screen, Vec3& origin, Vec3& direction) {
    const Ray r = cam.ScreenPointToRay(screen);
    origin = r.origin;
    direction = r.direction;
}

View ViewOf(const Camera& cam) {
    View v;
    const Transform& t = cam.gameObject()->transform();
    v.position = t.position();
    v.rotation = t.rotation();
    v.pixelSize = {static_cast<float>(cam.pixelWidth()), static_cast<float>(cam.pixelHeight())};
    // Keeps the divisions below finite when the pixel height is 0.
    const float h = std::max(1.0f, v.pixelSize.y);
    v.orthographic = cam.orthographic();
    // Both scales are filled whatever the projection. At height 1000, an orthographic size of 5
    // gives 0.01 units per pixel, and a 90 degree field of view 0.002 per unit of depth.
    v.orthoWorldPerPixel = 2 * cam.orthographicSize() / h;
    v.worldPerPixelAt1 = 2 * std::tan(glm::radians(cam.fieldOfView()) * 0.5f) / h;
    return v;
}

}  // namespace engine::ui::uicam
