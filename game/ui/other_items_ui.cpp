/*
 * Keeps the HUD's key icons and coin counter in step with what callers report, and pulses an icon
 * on a gain. The two key images work as a pair: one shows while the other hides, or both hide in a
 * level without a key. SetCoins sets the totals and AddObtainCoin builds on them, with tweenCoin
 * holding back a second coin pulse until the first completes. ScreenPointOf turns an icon's place
 * into the screen point that GetKeyPos and GetCoinPos return.
 */
#include "game/ui/other_items_ui.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/text.h"

namespace game {

namespace {
constexpr engine::Vec3 kPulse{1.1f, 1.1f, 1.1f};
constexpr float kKeyPulseTime = 0.7f;   // [Units: s]
constexpr float kCoinPulseTime = 0.3f;  // [Units: s]

void SetShown(const engine::Component* c, bool on) {
    if (c && c->gameObject()) c->gameObject()->SetActive(on);
}

std::string Count(int cur, int max) {
    return std::to_string(cur) + "/" + std::to_string(max);
}
}  // namespace

engine::Vec2 ScreenPointOf(const engine::Component* element) {
    if (!element || !element->gameObject()) return {0, 0};
    engine::GameObject* go = element->gameObject();
    const engine::Camera* cam = nullptr;
    // An element with no canvas above it leaves the camera null, and the conversion is then made
    // without one.
    if (auto* canvas = go->GetComponentInParent<engine::ui::Canvas>()) cam = canvas->eventCamera();
    engine::Vec3 world = go->transform().position();
    // For an interface element the RectTransform's position replaces the plain transform's.
    if (auto* rt = go->GetComponent<engine::ui::RectTransform>()) world = rt->position();
    return engine::ui::RectTransformUtility::WorldToScreenPoint(cam, world);
}

void OtherItemsUI::Reflect(engine::Reflector& r) {
    r.Field("AvalibeKey", AvalibeKey);
    r.Field("HideKey", HideKey);
    r.Field("CoinIcon", CoinIcon);
    r.Field("countText", countText);
    r.Field("MaxObtainCoin", MaxObtainCoin);
    r.Field("CurObtainCoin", CurObtainCoin);
    r.Field("tweenCoin", tweenCoin);
}

void OtherItemsUI::SetAvalibeKey(bool a) {
    SetShown(AvalibeKey.Get(), a);
    SetShown(HideKey.Get(), !a);
    if (!a || !AvalibeKey) return;
    engine::Transform& t = AvalibeKey->transform();
    // A punch swings around the scale it starts from: a pulse still running
    // is finished first, so the icon always comes back to its own size.
    engine::tween::Kill(t, true);
    engine::tween::PunchScale(t, kPulse, kKeyPulseTime, 1, 1.0f);
}

void OtherItemsUI::HideKeyUI() {
    SetShown(AvalibeKey.Get(), false);
    SetShown(HideKey.Get(), false);
}

void OtherItemsUI::SetCoins(int max, int cur) {
    MaxObtainCoin = max;
    CurObtainCoin = cur;
    if (countText) countText->SetText(Count(cur, max));
    // A level with no coins would otherwise show "0/0".
    if (max == 0) HideObtainCoin();
}

void OtherItemsUI::AddObtainCoin(int c) {
    // The argument is an amount to add, not a new total: at "3/5", a call with 1 shows "4/5".
    CurObtainCoin += c;
    if (countText) countText->SetText(Count(CurObtainCoin, MaxObtainCoin));
    // The count has already been updated, so coins gained during a pulse still show. Starting
    // another punch now would take the swollen icon as its resting scale.
    if (tweenCoin || !CoinIcon) return;
    tweenCoin = true;
    // The pulse may outlast this component, so the callback holds a reference it can test instead
    // of a bare pointer.
    engine::Ref<OtherItemsUI> self(this);
    engine::tween::PunchScale(CoinIcon->transform(), kPulse, kCoinPulseTime, 1, 1.0f)
        .OnComplete([self] {
            if (self) self->tweenCoin = false;
        });
}

void OtherItemsUI::HideObtainCoin() {
    SetShown(CoinIcon.Get(), false);
    SetShown(countText.Get(), false);
}

engine::Vec2 OtherItemsUI::GetKeyPos() const {
    return ScreenPointOf(AvalibeKey.Get());
}

engine::Vec2 OtherItemsUI::GetCoinPos() const {
    return ScreenPointOf(CoinIcon.Get());
}

}  // namespace game
