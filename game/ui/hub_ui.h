#pragma once
// The hub's interface root: builds the shop on the hub's first frame and wires
// the exit button, which hides itself and takes the player back to the level
// that is due (ShellLink::OnExitHub: the shell fades over), and the shop button,
// which shows the shop panel again after its close button hid it. (The hub's
// settings button carries a SettingsButton of its own.)

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace game {

class MarketUI;

class HubUI : public engine::Component {
  public:
    engine::Ref<MarketUI> marketUI;              // the shop; authored
    engine::Ref<engine::ui::Button> ExitButton;  // leaves the hub; authored
    engine::Ref<engine::ui::Button> ShopButton;  // shows the shop panel; may be empty

    // marketUI->Init(), then PrepareButtons().
    void Start() override;
    // Keeps the shell's coin panel showing the saved total after purchases.
    void Update() override;
    // The exit button (its earlier listeners removed) deactivates its own object
    // and raises ShellLink::OnExitHub; the shop button calls
    // marketUI->Show().
    void PrepareButtons();

    void Reflect(engine::Reflector& r) override;

  private:
    int shownCoins_ = -1;  // the total last handed to the shell's coin panel
};

}  // namespace game
