#pragma once
// The interface root that lives in the shell scene: it holds references to the
// screens that outlive the levels and wires them to the levels. When it is
// created it subscribes to the level controller's steps that are the shell's
// (the hint ends, the win or lose screen shows, the stars go to the win screen,
// the panel shows the level number) and to the HUD's play button (the hint
// arms), each served by MainScript::Instance's UI.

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

    MainUI();

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
