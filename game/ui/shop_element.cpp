/*
 * Draws one skin's controls from the saved record and turns presses into changes of that record.
 * Init settles skin 0, draws the element and wires its buttons; after that a press leads to BuyIt
 * or ChoiceSkin, and a successful purchase passes through ChoiceSkin as well. A press does not
 * switch the controls itself: the record is written first and the market is then asked to refresh
 * the row, so the element that loses the worn mark changes too. That refresh needs marketUI to be
 * set.
 */
#include "game/ui/shop_element.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/store/player_prefs.h"
#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/audio/sound_manager.h"
#include "game/save/sdata.h"
#include "game/ui/market_ui.h"
#include "game/ui/shell_link.h"

namespace game {

namespace {
void Show(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
void Show(engine::ui::Button* b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
// The saved ownership of a skin; an index past the list reads as not owned
// (MarketUI grows a short list before any element reads it).
bool Owned(int id) {
    const SList<int>& list = *SLS::Data().AvalibeSkin;
    // The bounds are tested before the entry is read, and only the value 1 means owned. With a
    // list of 1, 0, 1 the skins 0 and 2 are owned, while 1, 3 and -1 are not.
    return id >= 0 && id < list.Count() && list[id] == 1;
}
}  // namespace

void ShopElement::Reflect(engine::Reflector& r) {
    r.Field("icon", icon);
    r.Field("BuyBtn", BuyBtn);
    r.Field("CurSkin", CurSkin);
    r.Field("DoneBuy", DoneBuy);
    r.Field("priceText", priceText);
    r.Field("SkinID", SkinID);
    r.Field("Price", Price);
    r.Field("LockText", LockText);
    r.Field("isAvalibe", isAvalibe);
    r.Field("marketUI", marketUI);
}

void ShopElement::Init() {
    if (SkinID == 0) {
        SList<int>& list = *SLS::Data().AvalibeSkin;
        if (list.Count() > 0)
            list.Set(0, 1);
        else
            engine::Log::Error("The saved skin list is empty; skin 0 cannot be owned");
    }
    UpdateElement();
    PrepareButtons();
}

void ShopElement::UpdateElement() {
    // All three controls go off first, so the branches below only have to turn on the one that
    // fits, whatever was shown before.
    Show(BuyBtn.Get(), false);
    Show(DoneBuy.Get(), false);
    Show(CurSkin.Get(), false);
    if (priceText) priceText->SetText(std::to_string(Price) + "$");

    if (Owned(SkinID)) {
        if (SkinID == SLS::Data().CurrentSkinID.Value())
            Show(CurSkin.Get(), true);
        else
            Show(DoneBuy.Get(), true);
    } else {
        Show(BuyBtn.Get(), true);
    }

    // The lock is applied after the ownership branch so that it wins over it, and its text
    // replaces the price written above.
    if (!isAvalibe) {
        Show(DoneBuy.Get(), false);
        Show(CurSkin.Get(), false);
        Show(BuyBtn.Get(), true);
        if (BuyBtn) BuyBtn->SetInteractable(false);
        if (priceText) priceText->SetText(LockText);
    } else if (BuyBtn) {
        // Undoes the lock of an earlier pass, in case isAvalibe has changed since.
        BuyBtn->SetInteractable(true);
    }
}

void ShopElement::PrepareButtons() {
    engine::Ref<ShopElement> self(this);
    if (BuyBtn) {
        // Clearing first lets PrepareButtons run again without one press buying twice.
        BuyBtn->onClick.RemoveAllListeners();
        BuyBtn->onClick.AddListener([self] {
            if (self) self->BuyIt();
        });
    }
    if (DoneBuy) {
        DoneBuy->onClick.RemoveAllListeners();
        DoneBuy->onClick.AddListener([self] {
            if (self) self->ChoiceSkin();
        });
    }
}

void ShopElement::BuyIt() {
    SData& d = SLS::Data();
    // The locked skin's button is not interactable; a direct call is refused too.
    if (!isAvalibe) return;
    // Having exactly the price is enough: with Price 100, 99 coins are refused and 100 leave 0.
    if (d.Coins.Value() < Price) {
        RefusePurchase();
        return;
    }
    SList<int>& list = *d.AvalibeSkin;
    // Tested before anything is written, so no coins are taken for a skin whose ownership has no
    // place in the list.
    if (SkinID < 0 || SkinID >= list.Count()) {
        engine::Log::Error("Skin {} is not in the saved skin list of {}; it cannot be bought",
                           SkinID, list.Count());
        return;
    }
    // Coins, ownership and the worn skin reach the disk together or not at all.
    engine::PreferenceTransaction purchase(engine::PlayerPrefs::store());
    list.ListData()[static_cast<size_t>(SkinID)] = 1;
    d.Coins.SetValue(d.Coins.Value() - Price);
    list.Save();
    // Called while the transaction is open, so that the worn skin belongs to the same commit as
    // the coins and the ownership.
    ChoiceSkin();
    if (!purchase.Commit())
        engine::Log::Error("The purchase of skin {} is not saved yet; it waits in memory", SkinID);
    if (marketUI) marketUI->UpdateAllElements();
}

void ShopElement::RefusePurchase() {
    SoundManager::RaisePlayOnce(SoundType::Refuse);
    engine::ui::Text* price = priceText.Get();
    if (!price) return;
    engine::Transform& t = price->transform();
    // A press during a shake starts it again from where the price rests.
    if (refuseShake_.IsActive()) {
        refuseShake_.Kill();
        t.SetLocalPosition(priceRest_);
    } else {
        // Position and colour are recorded only while no shake runs. Taken during one, they would
        // be a displaced position and the refusal red, and the price would later return to those.
        priceRest_ = t.localPosition();
        priceColor_ = price->color();
    }
    price->SetColor(kRefuseColor);
    engine::Ref<ShopElement> self(this);
    refuseShake_ = engine::tween::PunchPosition(t, engine::Vec3(kRefuseShakeUnits, 0, 0),
                                                kRefuseShakeSeconds, kRefuseShakeVibrato, 1.0f)
                       .OnComplete([self] {
                           if (!self) return;
                           if (engine::ui::Text* p = self->priceText.Get())
                               p->SetColor(self->priceColor_);
                       });
}

void ShopElement::ChoiceSkin() {
    // Written before the refresh, because UpdateElement compares SkinID with this value to place
    // the worn mark. Ownership is not tested here; callers must have settled it.
    SLS::Data().CurrentSkinID.SetValue(SkinID);
    if (marketUI) marketUI->UpdateAllElements();
    // The hub dresses its player in it.
    if (!ShellLink::Raise(ShellLink::OnSkinChosen, SkinID))
        engine::Log::Warning("Skin {} is chosen, but the hub has no player to dress", SkinID);
}

}  // namespace game
