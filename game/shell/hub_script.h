#pragma once
// The hub scene's controller: registers itself and starts the hub's music.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game {

class HubScript : public engine::Component {
  public:
    static engine::Ref<HubScript> Instance;

    engine::Ref<engine::GameObject> player;  // the player standing in the hub
    engine::Ref<engine::GameObject> UI;      // the hub's interface

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Start() override;
};

}  // namespace game
