/*
 * Connects the hub's buttons to the shop panel and the shell. Start initialises the shop before it
 * wires the button that shows it, and Update compares the saved coin total with the last one
 * shown, so the shell's text is refreshed only on a change.
 */
#include "game/ui/hub_ui.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "game/save/sdata.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/shell_link.h"

namespace game {

void HubUI::Reflect(engine::Reflector& r) {
    r.Field("marketUI", marketUI);
    r.Field("ExitButton", ExitButton);
    r.Field("ShopButton", ShopButton);
}

void HubUI::Start() {
    if (marketUI)
        marketUI->Init();
    else
        engine::Log::Error("The hub's interface '{}' has no shop", name());
    PrepareButtons();
}

void HubUI::Update() {
    // The shell's panel shows the coins it was last given; purchases spend them here.
    GamePanelUI* panel = ShellLink::Panel();
    const int coins = SLS::Data().Coins.Value();
    // The count starts at -1, so even a total of 0 gets a first refresh. Without a panel it stays
    // unchanged, which leaves the refresh due once a panel exists.
    if (panel && coins != shownCoins_) {
        panel->UpdateText();
        shownCoins_ = coins;
    }
}

void HubUI::PrepareButtons() {
    // The listeners hold Refs and test them on the click.
    engine::Ref<HubUI> self(this);
    if (ExitButton) {
        engine::Ref<engine::ui::Button> button = ExitButton;
        ExitButton->onClick.RemoveAllListeners();
        ExitButton->onClick.AddListener([button] {
            if (button) button->gameObject()->SetActive(false);
            if (!ShellLink::Raise(ShellLink::OnExitHub))
                engine::Log::Warning("The hub's exit found no shell to load the level");
        });
    }
    if (ShopButton) {
        ShopButton->onClick.RemoveAllListeners();
        ShopButton->onClick.AddListener([self] {
            if (self && self->marketUI) self->marketUI->Show();
        });
    }
}

}  // namespace game
