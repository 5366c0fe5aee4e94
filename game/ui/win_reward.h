#pragma once
// A turning showcase of one reward model on the win screen. Nothing in the game
// calls it; a scene may bind its operations to controls.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class WinReward : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Models;              // holds every reward model
    std::vector<engine::Ref<engine::GameObject>> Items;  // the reward models
    float RotateSpeed = 0;                               // [Units: deg/s] about Models' own up

    void Init();               // every model off
    void Show(int index);      // Models and model `index` on, the others off; starts Rotate
    void Stop();               // stops turning and hides Models
    engine::Routine Rotate();  // turns Models every frame; never ends by itself

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
