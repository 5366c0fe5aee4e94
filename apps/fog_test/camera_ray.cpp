/*
 * Hands out the main camera's ray as two plain vectors, which stay untouched when there is no main
 * camera.
 */
#include "apps/fog_test/camera_ray.h"
#include "engine/render/camera.h"

namespace fog_test {

bool MainCameraRay(const engine::Vec2& screen, engine::Vec3& origin, engine::Vec3& direction) {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return false;
    const engine::Ray ray = cam->ScreenPointToRay(screen);
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

}  // namespace fog_test
