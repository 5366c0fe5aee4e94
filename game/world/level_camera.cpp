/*
 * Reaches the level camera through the current controller, looked up anew on each call, so no
 * camera is held from one level to the next.
 */
#include "game/world/level_camera.h"

#include "engine/render/camera.h"
#include "game/camera/game_camera.h"
#include "game/world/game_script.h"

namespace game {

namespace {
GameCamera* Rig() {
    GameScript* level = GameScript::Instance.Get();
    return level ? level->gameCamera.Get() : nullptr;
}
}  // namespace

bool IconWorldPoint(engine::Vec2 screenPoint, engine::Vec3& out) {
    GameCamera* rig = Rig();
    engine::Camera* cam = rig ? rig->Camera() : nullptr;
    if (!cam) return false;
    // The third value is the depth: a near plane at 0.1 puts the point at 15.
    out = cam->ScreenToWorldPoint({screenPoint.x, screenPoint.y, cam->nearClipPlane() * 150.0f});
    return true;
}

void FrameCompanionWin(engine::GameObject* framingPoint) {
    if (GameCamera* rig = Rig()) rig->ShowZorelle(framingPoint);
}

}  // namespace game
