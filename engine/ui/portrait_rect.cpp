/*
 * Swaps an element's RectTransform between landscape and portrait values. Enabling adds the
 * component to the shared UiState list and applies the current orientation at once; disabling
 * removes it and restores landscape. Both go through Swap, which keeps the landscape values while
 * the portrait ones are in place.
 */
#include "engine/ui/portrait_rect.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/platform/input.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

void PortraitRect::Reflect(Reflector& r) {
    r.Field("anchorMin", anchorMin);
    r.Field("anchorMax", anchorMax);
    r.Field("pivot", pivot);
    r.Field("anchoredPosition", anchoredPosition);
    r.Field("sizeDelta", sizeDelta);
    r.Field("useAnchors", useAnchors);
    r.Field("usePivot", usePivot);
    r.Field("usePosition", usePosition);
    r.Field("useSize", useSize);
}

void PortraitRect::OnEnable() {
    UiState::Get().portraitRects.emplace_back(this);
    Apply(Input::screenSize());
}

void PortraitRect::OnDisable() {
    // Find, unlike Get, does not create the state just to remove an entry from it.
    if (UiState* ui = UiState::Find())
        std::erase_if(ui->portraitRects,
                      [this](const Ref<PortraitRect>& p) { return !p || p.Get() == this; });
    Swap(false);
}

void PortraitRect::Apply(const Vec2& screen) {
    Swap(screen.y > screen.x);
}

void PortraitRect::Swap(bool portrait) {
    // Without this a second portrait call would save the portrait values as the landscape ones.
    if (portrait == portrait_) return;
    GameObject* go = gameObject();
    auto* rt = go ? go->GetComponent<RectTransform>() : nullptr;
    // portrait_ stays unchanged here, so a later Apply tries again.
    if (!rt) return;
    if (portrait) {
        keptMin_ = rt->anchorMin();
        keptMax_ = rt->anchorMax();
        keptPivot_ = rt->pivot();
        keptPosition_ = rt->anchoredPosition();
        keptSize_ = rt->sizeDelta();
        if (useAnchors) rt->SetAnchors(anchorMin, anchorMax);
        if (usePivot) rt->SetPivot(pivot);
        if (useSize) rt->SetSizeDelta(sizeDelta);
        if (usePosition) rt->SetAnchoredPosition(anchoredPosition);
    } else {
        // Values whose flag is off are not put back, so changes made to them in portrait survive.
        if (useAnchors) rt->SetAnchors(keptMin_, keptMax_);
        if (usePivot) rt->SetPivot(keptPivot_);
        if (useSize) rt->SetSizeDelta(keptSize_);
        if (usePosition) rt->SetAnchoredPosition(keptPosition_);
    }
    portrait_ = portrait;
}

}  // namespace engine::ui
