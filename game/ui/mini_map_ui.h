#pragma once
// The mini-map's frame in the level HUD. On its first frame it shows the
// picture of the level's mini-map camera (MiniMap) in the first RawImage below
// `Container`.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game {

class MiniMapUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Container;  // the frame and its picture; authored

    // Shows or hides Container.
    void ShowMiniMap(bool s);

    void Reflect(engine::Reflector& r) override;
    void Start() override;
};

}  // namespace game
