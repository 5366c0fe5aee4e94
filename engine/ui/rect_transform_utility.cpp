/*
 * Converts world positions to screen pixels, and screen pixels to points on a rectangle's plane.
 * The queries are stacked: the containment test asks for the local point, which asks for the world
 * point, which intersects a ray with the plane. A miss at the bottom comes back up as false, and
 * the results are written only on success.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/ui/internal/camera_bridge.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

namespace {
void ScreenRay(const Camera* cam, const Vec2& screen, Vec3& origin, Vec3& dir) {
    if (cam) {
        uicam::ScreenRay(*cam, screen, origin, dir);
        return;
    }
    // Overlay canvases: world x and y are pixels; look along +Z from in front.
    origin = {screen.x, screen.y, -100};
    dir = {0, 0, 1};
}
}  // namespace

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const Vec3& world) {
    if (!cam) return {world.x, world.y};
    return Vec2(uicam::WorldToScreen(*cam, world));
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              const Vec2& screenPoint,
                                                              const Camera* cam, Vec3& world) {
    const GameObject* go = rect.gameObject();
    if (!go) return false;
    rect.UpdateLayout();
    const Transform& t = go->transform();
    const Vec3 normal = t.rotation() * Vec3(0, 0, 1);
    const Vec3 point = t.position();
    Vec3 origin, dir;
    ScreenRay(cam, screenPoint, origin, dir);
    const float denom = glm::dot(dir, normal);
    // A ray parallel to the plane has no single hit point, and the division below would blow up.
    if (std::abs(denom) < 1e-6f) return false;
    const float dist = glm::dot(point - origin, normal) / denom;
    // Without a camera the ray starts at the arbitrary depth -100, so an unrotated plane at z =
    // -150 gives dist = -50 and must still count. With a camera, a negative distance means the
    // plane is behind it.
    if (cam && dist < 0) return false;
    world = origin + dir * dist;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              const Vec2& screenPoint,
                                                              const Camera* cam, Vec2& local) {
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    // Success above implies that gameObject() is not null.
    local = Vec2(rect.gameObject()->transform().InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect,
                                                        const Vec2& screenPoint,
                                                        const Camera* cam) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    return rect.rect().Contains(local);
}

}  // namespace engine::ui
