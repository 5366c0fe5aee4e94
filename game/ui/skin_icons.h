#pragma once
// The shop's skin icons, photographed from the skin models when the hub
// starts: every skin of the shell's skin list gets a render texture of
// `iconSize` pixels, registered as the sprite named by its Icon (so the shop's
// elements find it by name), and on the second frame, once the models stand
// in their first pose, each model is rendered into it by the component's own
// camera. The models stand in a studio far off the stage (studioPosition),
// where no other camera looks, facing -Z as the hub's character faces its
// camera (so the stage's light falls on them alike), and are removed after
// the pictures.
//
// Without a GPU context nothing is made (an information line): the icons
// stay blank. A skin without an Icon name or a model gets no picture.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {
class Camera;
class RenderTexture;
}  // namespace engine

namespace game {

class SkinIcons : public engine::Component {
  public:
    int iconSize = 256;  // [Units: px] [Limit: 16..2048] edge of each square picture
    engine::Vec3 studioPosition{0, -2000, 0};  // [Units: m] where the models stand
    float spacing = 4;            // [Units: m] [Limit: > 1] between neighbouring models
    float cameraDistance = 1.6f;  // [Units: m] [Limit: > 0.5] in front of the aim point
    float cameraHeight = 1.58f;   // [Units: m] of the aim point above the feet
    float fieldOfView = 38;       // [Units: deg] [Range: 5..120]
    float yaw = 20;               // [Units: deg] the model's turn away from facing the camera
    engine::Color background{0, 0, 0, 0};  // behind the model; alpha 0 shows the element

    engine::RoutineHandle itShoot;  // the picture routine, once started

    // The textures and sprites (registered now, drawn later) and the models.
    void Awake() override;
    // Starts the picture routine.
    void Start() override;
    // Unregisters the sprites it registered.
    void OnDestroy() override;

    // One frame for the models to take their pose, then every picture, then
    // the models are removed.
    engine::Routine DoShoot();
    // Renders every model into its texture now (no-op without a GPU context).
    void Shoot();

    // The picture of skin `id`; nullptr when it has none.
    std::shared_ptr<engine::RenderTexture> Picture(int id) const;

    void Reflect(engine::Reflector& r) override;

  private:
    struct Shot {
        std::string sprite;
        std::shared_ptr<engine::RenderTexture> texture;
        engine::Ref<engine::GameObject> model;
    };
    std::vector<Shot> shots_;
    engine::Ref<engine::Camera> camera_;
};

}  // namespace game
