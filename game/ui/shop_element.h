#pragma once
// One skin of the hub's shop row: the skin's icon and, by the saved ownership,
// its price with a buy button, a choose button (owned, not worn) or the worn
// mark; a skin that is not available shows its lock text and a buy button that
// does not react. Copies of one template element are made by MarketUI, which
// fills the skin's fields and then calls Init.
//
// A press of BUY with too few coins is refused visibly: the price shakes and
// turns red for a moment and the refusal sound plays (SoundType::Refuse).
//
// Buying and choosing write the saved record at once (SLS::Data(): Coins,
// AvalibeSkin, CurrentSkinID) and re-dress the hub's player.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class MarketUI;

class ShopElement : public engine::Component {
  public:
    // The refusal's shake of the price: sideways, in interface units, over seconds.
    static constexpr float kRefuseShakeUnits = 16.0f;
    static constexpr float kRefuseShakeSeconds = 0.45f;
    static constexpr int kRefuseShakeVibrato = 8;
    static constexpr engine::Color kRefuseColor{1.0f, 0.33f, 0.3f, 1.0f};

    engine::Ref<engine::ui::Image> icon;      // shows the skin's icon
    engine::Ref<engine::ui::Button> BuyBtn;   // buys the skin
    engine::Ref<engine::GameObject> CurSkin;  // the mark of the skin being worn
    engine::Ref<engine::ui::Button> DoneBuy;  // an owned skin not worn: chooses it
    engine::Ref<engine::ui::Text> priceText;  // "100$", or the lock text
    int32_t SkinID = 0;                       // the skin's position in the skin list
    int32_t Price = 100;                      // [Units: coins] [Limit: >= 0]
    std::string LockText;                     // shown while isAvalibe is false
    bool isAvalibe = true;                    // false: the skin cannot be bought
    engine::Ref<MarketUI> marketUI;           // the shop that made the element

    // Skin 0 is owned from the first visit on (saved), then UpdateElement and
    // PrepareButtons. The saved ownership list must hold SkinID (MarketUI mends
    // a short one before it builds the row).
    void Init();
    // Shows the controls that fit the saved state: buy (not owned), choose
    // (owned, not worn) or the worn mark; a locked skin shows its lock text and
    // a buy button that is not interactable, owned or not.
    void UpdateElement();
    // Wires the buy button to BuyIt and the choose button to ChoiceSkin (the
    // listeners added before are removed).
    void PrepareButtons();
    // With at least Price coins: owns the skin, pays, saves, wears it and
    // refreshes the row. With fewer coins nothing is bought and the purchase
    // is refused (RefusePurchase); a locked skin does nothing.
    void BuyIt();
    // The price shakes and reddens, and the refusal sound plays; the saved
    // record is not touched.
    void RefusePurchase();
    // The refusal's shake is running.
    bool IsRefusing() const { return refuseShake_.IsActive(); }
    // Wears the skin (saved), refreshes the row and re-dresses the hub's player.
    void ChoiceSkin();

    void Reflect(engine::Reflector& r) override;

  private:
    engine::Tween refuseShake_;
    engine::Vec3 priceRest_{0, 0, 0};
    engine::Color priceColor_{1, 1, 1, 1};
};

}  // namespace game
