#pragma once
// Conversions between screen pixels and interface rectangles. `cam` is the
// camera the rectangle's canvas is seen through, nullptr for a screen-overlay
// canvas (whose world x and y are screen pixels).

#include "engine/core/math.h"

namespace engine {
class Camera;
}  // namespace engine

namespace engine::ui {

class RectTransform;

class RectTransformUtility {
  public:
    // A world position as a screen point. [Units: px]
    static Vec2 WorldToScreenPoint(const Camera* cam, const Vec3& world);
    // The point of the rectangle's plane under a screen point, in the
    // rectangle's own space (pivot at the origin). False when the plane is seen
    // edge-on or lies behind the camera; `local` is then left alone.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                   const Vec2& screenPoint, const Camera* cam,
                                                   Vec2& local);
    // The same point in world space.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                   const Vec2& screenPoint, const Camera* cam,
                                                   Vec3& world);
    // The screen point falls inside the rectangle (min inclusive, max exclusive).
    static bool RectangleContainsScreenPoint(const RectTransform& rect, const Vec2& screenPoint,
                                             const Camera* cam = nullptr);
};

}  // namespace engine::ui
