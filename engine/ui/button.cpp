/*
 * Turns pointer events into click callbacks and a tint on a target graphic. A down records the
 * holding pointer, its up releases it, and the click that follows runs the listeners; pointers
 * that land meanwhile are tracked apart so that their click is dropped. Changes to the press, the
 * interactable state, the colours or the target end in ApplyLook, which derives the tint afresh
 * from the current state.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

Button::Button() {
    RegisterUiTypes();
}

int ButtonClickedEvent::AddListener(std::function<void()> fn) {
    const int id = nextId_++;
    listeners_.push_back({id, std::move(fn)});
    return id;
}

void ButtonClickedEvent::RemoveListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void ButtonClickedEvent::RemoveAllListeners() {
    listeners_.clear();
}

void ButtonClickedEvent::Invoke() {
    // Runs over a copy, since a listener may add or remove entries and so reallocate the live
    // list; the id lookup then skips those removed meanwhile.
    const std::vector<Listener> snapshot = listeners_;
    for (const Listener& l : snapshot) {
        const bool present = std::any_of(listeners_.begin(), listeners_.end(),
                                         [&](const Listener& x) { return x.id == l.id; });
        if (!present || !l.fn) continue;
        try {
            l.fn();
        } catch (const std::exception& e) {
            Log::Error("Exception in a click listener: {}", e.what());
        } catch (...) {
            Log::Error("Exception in a click listener");
        }
    }
}

void Button::SetInteractable(bool on) {
    interactable_ = on;
    if (!on) pressed_ = false;
    ApplyLook();
}

Graphic* Button::targetGraphic() const {
    return targetGraphic_.Get();
}

void Button::SetTargetGraphic(Graphic* g) {
    // The old graphic goes back to a white tint, or it would keep this button's last colour.
    if (Graphic* old = targetGraphic_.Get(); old && old != g) old->SetTint({1, 1, 1, 1});
    targetGraphic_ = Ref<Graphic>(g);
    ApplyLook();
}

void Button::SetColors(const ColorBlock& c) {
    colors_ = c;
    ApplyLook();
}

void Button::ApplyLook() {
    Graphic* g = targetGraphic_.Get();
    if (!g) return;
    // Disabled wins over pressed. The multiplier scales alpha too, and each channel is capped at
    // 1: at 1.5, a channel of 0.78 gives 1.17 and becomes 1, while 0.5 gives 0.75.
    Color c = !interactable_ ? colors_.disabledColor
              : pressed_     ? colors_.pressedColor
                             : colors_.normalColor;
    const float m = colors_.colorMultiplier;
    g->SetTint({std::min(1.0f, c.r * m), std::min(1.0f, c.g * m), std::min(1.0f, c.b * m),
                std::min(1.0f, c.a * m)});
}

void Button::OnPointerDown(PointerEventData& e) {
    // A fresh press by this pointer drops a refusal left over from an earlier up that no click
    // followed.
    if (swallowClickOf_ == e.pointerId) swallowClickOf_.reset();
    if (!interactable_) return;
    if (pressed_ && e.pointerId != pressPointer_) {
        extraPointers_.push_back(e.pointerId);
        return;
    }
    pressed_ = true;
    pressPointer_ = e.pointerId;
    ApplyLook();
}

void Button::OnPointerUp(PointerEventData& e) {
    // The event system sends the click right after the up: an extra pointer's is refused there.
    if (std::erase(extraPointers_, e.pointerId) > 0) {
        swallowClickOf_ = e.pointerId;
        return;
    }
    if (e.pointerId != pressPointer_) return;
    pressed_ = false;
    pressPointer_ = -1;
    ApplyLook();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (swallowClickOf_ == e.pointerId) {
        swallowClickOf_.reset();
        return;
    }
    if (!interactable_ || !isActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::Awake() {
    // A target that is already set wins over the graphic on the same object.
    if (!targetGraphic_ && gameObject())
        targetGraphic_ = Ref<Graphic>(gameObject()->GetComponent<Graphic>());
}

void Button::OnEnable() {
    ApplyLook();
}

void Button::OnDisable() {
    // Forgets the pointers, so that no held look or refused click carries over to the next enable.
    pressed_ = false;
    pressPointer_ = -1;
    extraPointers_.clear();
    swallowClickOf_.reset();
    ApplyLook();
}

void Button::Reflect(Reflector& r) {
    r.Field("interactable", interactable_);
    r.Field("navigable", navigable_);
    r.Field("cancel", cancel_);
    r.Field("targetGraphic", targetGraphic_);
    r.Field("normalColor", colors_.normalColor);
    r.Field("pressedColor", colors_.pressedColor);
    r.Field("disabledColor", colors_.disabledColor);
    r.Field("colorMultiplier", colors_.colorMultiplier);
}

}  // namespace engine::ui
