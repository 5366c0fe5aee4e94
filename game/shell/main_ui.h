#pragma once
// The interface root that lives in the shell scene: it only holds references to
// the screens that outlive the levels.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine::ui {
class Image;
}

namespace game {

class MainUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> winUI;
    engine::Ref<engine::GameObject> loseUI;
    engine::Ref<engine::GameObject> gamePanelUI;
    engine::Ref<engine::ui::Image> SplashScreen;  // full-screen cover of scene switches
    engine::Ref<engine::GameObject> holdToMove;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
