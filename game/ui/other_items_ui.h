#pragma once
// The level HUD's key and coin display: the key held or still to be found, and
// the level's coins collected out of the coins it holds ("3/5"). The icon
// pulses are punches of the icons' scale; the coin pulse is not restarted while
// one runs (the count still changes). The key and coin pick-ups fly to the
// icons' screen points.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class OtherItemsUI : public engine::Component {
  public:
    engine::Ref<engine::ui::Image> AvalibeKey;  // shown while the key is held
    engine::Ref<engine::ui::Image> HideKey;     // shown while it is still to be found
    engine::Ref<engine::ui::Image> CoinIcon;
    engine::Ref<engine::ui::Text> countText;  // "cur/max"
    int MaxObtainCoin = 0;                    // coins in the level
    int CurObtainCoin = 0;                    // coins collected
    bool tweenCoin = false;                   // the coin icon's pulse runs

    // true: the held key shows (and pulses: scale punch 1.1 over 0.7 s); false:
    // the missing key shows, without a pulse.
    void SetAvalibeKey(bool a);
    void HideKeyUI();  // a level without a key: both key images hidden
    // Shows "cur/max"; max 0 hides the coin icon and count.
    void SetCoins(int max, int cur);
    // Adds to the collected coins, shows the count and pulses the icon (scale
    // punch 1.1 over 0.3 s) unless a pulse runs.
    void AddObtainCoin(int c);
    void HideObtainCoin();  // hides the coin icon and count
    // Screen points (pixels, origin bottom left) of the held-key icon and the
    // coin icon; (0, 0) when the icon is missing.
    engine::Vec2 GetKeyPos() const;
    engine::Vec2 GetCoinPos() const;

    void Reflect(engine::Reflector& r) override;
};

// The screen point (pixels, origin bottom left) of an interface element's pivot,
// through its canvas's camera; (0, 0) for nullptr.
engine::Vec2 ScreenPointOf(const engine::Component* element);

}  // namespace game
