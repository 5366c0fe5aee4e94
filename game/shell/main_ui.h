#pragma once
// The interface root that lives in the shell scene: it only holds references to
// the screens that outlive the levels.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/lose_ui.h"
#include "game/ui/win_ui.h"

namespace game {

class MainUI : public engine::Component {
  public:
    engine::Ref<WinUI> winUI;
    engine::Ref<LoseUI> loseUI;
    engine::Ref<GamePanelUI> gamePanelUI;         // the coin and level panel
    engine::Ref<engine::ui::Image> SplashScreen;  // full-screen cover of scene switches
    engine::Ref<HoldToMove> holdToMove;           // the hold-to-move hint

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
