/*
 * Moves a rig after its target and gives the rig's camera a texture to draw into. The camera holds
 * that texture, so Texture reads it back from there, while _velocity carries the smoothing from
 * one LateUpdate to the next.
 */
#include "game/camera/mini_map.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/camera/smooth_damp.h"

namespace game {

void MiniMap::Reflect(engine::Reflector& r) {
    r.Field("target", target);
    r.Field("maxSpeed", maxSpeed);
    r.Field("smoothTime", smoothTime);
    r.Field("_velocity", _velocity);
}

engine::Camera* MiniMap::MapCamera() const {
    return gameObject() ? gameObject()->GetComponentInChildren<engine::Camera>(true) : nullptr;
}

std::shared_ptr<engine::RenderTexture> MiniMap::Texture() const {
    engine::Camera* cam = MapCamera();
    return cam ? cam->targetTexture() : nullptr;
}

void MiniMap::Awake() {
    engine::Camera* cam = MapCamera();
    if (!cam || cam->targetTexture()) return;
    // The GPU side is made when the camera first draws; headless runs never need it.
    cam->SetTargetTexture(engine::RenderTexture::Make(
        {.width = kTextureSize, .height = kTextureSize, .depthBits = 24}));
}

void MiniMap::LateUpdate() {
    engine::GameObject* t = target.Get();
    if (!t) return;
    // The goal is the target's own position with no offset, so any height over it must come from a
    // camera on a child object.
    transform().SetPosition(SmoothDamp(transform().position(), t->transform().position(), _velocity,
                                       smoothTime, maxSpeed, engine::Time::deltaTime()));
}

}  // namespace game
