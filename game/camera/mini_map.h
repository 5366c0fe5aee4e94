#pragma once
// The mini-map camera rig: glides over `target` with critically damped
// smoothing; the camera on the rig keeps its authored height and angle. A rig
// authored without a target is handed one (the player hands itself to the
// rigs of its scene on its first frame); until then it stands still. The
// rig's camera draws into a render texture made when the rig wakes, which the
// HUD's mini-map frame shows (MiniMapUI).

#include <memory>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/gpu/render_texture.h"

namespace engine {
class Camera;
}  // namespace engine

namespace game {

class MiniMap : public engine::Component {
  public:
    // [Units: px] Side of the square picture the rig's camera draws.
    static constexpr int kTextureSize = 512;

    engine::Ref<engine::GameObject> target;  // followed; may be empty (no follow)
    float maxSpeed = 15;                     // [Units: m/s] cap of the smoothing
    float smoothTime = 0.25f;                // [Units: s] [Limit: > 0]
    engine::Vec3 _velocity{0, 0, 0};         // smoothing state

    // The camera on the rig (self or a child); nullptr when there is none.
    engine::Camera* MapCamera() const;
    // What the rig's camera draws into; empty when there is no camera.
    std::shared_ptr<engine::RenderTexture> Texture() const;

    void Reflect(engine::Reflector& r) override;
    // Gives the rig's camera its render texture (unless it has one).
    void Awake() override;
    void LateUpdate() override;
};

}  // namespace game
