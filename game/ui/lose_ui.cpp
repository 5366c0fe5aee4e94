/*
 * Shows and hides the lose panel and turns a press of its button into a retry request raised
 * through ShellLink. The panel hides even if nothing answers the request.
 */
#include "game/ui/lose_ui.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "game/ui/shell_link.h"

namespace game {

void LoseUI::Reflect(engine::Reflector& r) {
    r.Field("Container", Container);
    r.Field("NextButton", NextButton);
}

void LoseUI::Show() {
    if (Container) Container->SetActive(true);
    PrepareButtons();
}

void LoseUI::Hide() {
    if (Container) Container->SetActive(false);
}

void LoseUI::PrepareButtons() {
    if (!NextButton) return;
    engine::Ref<LoseUI> self(this);
    // Show comes through here again and again; without clearing, a second Show would leave two
    // listeners and one press would ask for the retry twice.
    NextButton->onClick.RemoveAllListeners();
    NextButton->onClick.AddListener([self] {
        if (!ShellLink::Raise(ShellLink::OnRetryLevel))
            engine::Log::Warning("The lose screen found no shell to restart the level");
        engine::Log::Info("Press newxt");
        if (self) self->Hide();
    });
}

}  // namespace game
