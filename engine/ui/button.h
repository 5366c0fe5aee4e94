#pragma once
// A button: calls its click listeners when a pointer goes down and up on it,
// shows a pressed look while held and a dimmed look while not interactable.
// One pointer holds it at a time: another finger (or the mouse) that goes down
// on a held button neither lifts it nor clicks it, so two fingers on a button
// click it once.
// A non-interactable button still catches the pointer (so what lies below is
// not pressed through it) but never clicks.
//
// The look is a tint of the target graphic (by default the Graphic on the same
// object): the colour a tween or the game sets stays untouched.
//
// Keyboard and gamepad menus (FocusNavigation) may focus a `navigable` button;
// a `cancel` one (a close or back button) is what their back key presses.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"

namespace engine::ui {

class Graphic;

// Listeners added by code, called in the order added. Safe to add or remove
// listeners from inside a call: the call runs the listeners present when it
// began, minus those removed meanwhile.
class ButtonClickedEvent {
  public:
    // Returns an id for RemoveListener.
    int AddListener(std::function<void()> fn);
    void RemoveListener(int id);
    void RemoveAllListeners();
    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    void Invoke();

  private:
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> listeners_;
    int nextId_ = 1;
};

struct ColorBlock {
    Color normalColor{1, 1, 1, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;  // [Range: 1..5]
};

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
  public:
    Button();

    ButtonClickedEvent onClick;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool on);
    Graphic* targetGraphic() const;
    void SetTargetGraphic(Graphic* g);
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    // Keys and the pad may focus it (default true; false for, say, a backdrop).
    bool navigable() const { return navigable_; }
    void SetNavigable(bool on) { navigable_ = on; }
    // The back key (Escape, pad B) presses it when its menu is on top.
    bool cancel() const { return cancel_; }
    void SetCancel(bool on) { cancel_ = on; }
    // Held down by a pointer right now.
    bool isPressed() const { return pressed_; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerClick(PointerEventData& e) override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(Reflector& r) override;

  private:
    void ApplyLook();

    bool interactable_ = true;
    bool navigable_ = true;
    bool cancel_ = false;
    Ref<Graphic> targetGraphic_;
    ColorBlock colors_;
    bool pressed_ = false;
    int pressPointer_ = -1;              // the pointer holding it
    std::vector<int> extraPointers_;     // pointers down on it while it was held
    std::optional<int> swallowClickOf_;  // an extra pointer lifted on it: its click is refused
};

}  // namespace engine::ui
