/*
 * Shows the saved coin total and the level number, and adds coins to the save with visible
 * feedback. AddCoin writes the total first, then redraws the label from the save and pulses the
 * icon. The panel keeps no copy of the total, so a write made elsewhere appears only after
 * UpdateText.
 */
#include "game/ui/game_panel_ui.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/save/save_action.h"
#include "game/save/sdata.h"
#include "game/ui/other_items_ui.h"

namespace game {

namespace {
constexpr engine::Vec3 kPulse{1.1f, 1.1f, 1.1f};
constexpr float kPulseTime = 0.3f;  // [Units: s]
}  // namespace

void GamePanelUI::Reflect(engine::Reflector& r) {
    r.Field("Container", Container);
    r.Field("coinText", coinText);
    r.Field("coinIcon", coinIcon);
    r.Field("levelText", levelText);
    r.Field("lvlNum", lvlNum);
    r.Field("tweenCoin", tweenCoin);
}

void GamePanelUI::Start() {
    UpdateText();
}

void GamePanelUI::SetSetLevelText(int value) {
    lvlNum = value;
    if (levelText) levelText->SetText("Level " + std::to_string(value));
}

void GamePanelUI::AddCoin(int c) {
    auto& coins = SLS::Data().Coins;
    coins.SetValue(SaturatingAdd(coins.Value(), c, "coin balance"));
    UpdateText();
    // The coins are already saved and shown here; only the pulse is skipped. Coins arriving 0.1 s
    // apart overlap a 0.3 s pulse, so some add without one.
    if (tweenCoin || !coinIcon) return;
    tweenCoin = true;
    engine::Ref<GamePanelUI> self(this);
    engine::tween::PunchScale(coinIcon->transform(), kPulse, kPulseTime, 1, 1.0f)
        .OnComplete([self] {
            if (self) self->tweenCoin = false;
        });
}

void GamePanelUI::UpdateText() {
    if (coinText) coinText->SetText(std::to_string(SLS::Data().Coins.Value()));
}

engine::Vec2 GamePanelUI::GetCoinPos() const {
    return ScreenPointOf(coinIcon.Get());
}

}  // namespace game
