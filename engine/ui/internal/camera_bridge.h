#pragma once
// Private to engine/ui: what the interface needs of a camera, in one place.

#include "engine/core/math.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {

namespace uicam {

// A screen point (x, y in pixels, z the distance along the view) of a world point.
Vec3 WorldToScreen(const Camera& cam, const Vec3& world);
// The ray from the camera through a screen point (direction normalised).
void ScreenRay(const Camera& cam, const Vec2& screen, Vec3& origin, Vec3& direction);
// Pose and size of the view, for a canvas placed in front of the camera.
struct View {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec2 pixelSize{0, 0};  // [Units: px] the camera's viewport
    // World units per pixel at distance `d` in front of the camera.
    float worldPerPixelAt1 = 0;  // multiply by d for perspective cameras
    bool orthographic = false;
    float orthoWorldPerPixel = 0;
};
View ViewOf(const Camera& cam);

}  // namespace uicam
}  // namespace engine::ui
