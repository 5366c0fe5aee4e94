/*
 * Moves a focus between the buttons on screen by keyboard or gamepad and clicks them. Each Process
 * call gathers the buttons reachable now, replaces a focus that is no longer among them, then
 * applies a direction step, back and submit in that order. The focused button, the highlight flag
 * and the repeat timing are kept in UiState's focus record, which the other static methods and
 * FocusOutlineGraphic share. Clicks are sent as made-up pointer data through ExecuteEvent, so they
 * reach the same click handlers as a touch does.
 */
#include "engine/ui/focus_navigation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/internal/ui_internal.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine::ui {

namespace {

// Holds a plain pointer, so it is meant for the call that gathered it; the lasting focus is a Ref
// in UiState.
struct Candidate {
    Button* button;
    // Minimum x, minimum y, maximum x, maximum y, unlike Canvas::SafeAreaOf's width and height.
    Vec4 box;  // [Units: px] on screen, clipped
};

struct Scope {
    std::vector<Candidate> buttons;  // top-most first
    Button* backdrop = nullptr;      // a full-screen button that ends the scope
};

Vec2 Centre(const Vec4& box) {
    return {(box.x + box.z) / 2, (box.y + box.w) / 2};
}
float Area(const Vec4& box) {
    // Without the clamps a box inverted on both axes would get a positive area from two negative
    // sides.
    return std::max(0.0f, box.z - box.x) * std::max(0.0f, box.w - box.y);
}

// Gathers what the focus may reach by walking the draw items from the top down. The walk ends at
// the first graphic covering the screen, so buttons behind a popup's backdrop stay out of reach,
// or on leaving the canvas that gave the first button. It lays nothing out itself and measures the
// rectangles as they stand.
Scope FindScope() {
    Scope scope;
    auto& ui = UiState::Get();
    const Vec2 screen = Input::screenSize();
    const auto items = ui.CollectItems();
    const Canvas* scopeCanvas = nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!g->raycastTarget() || !g->isActiveAndEnabled()) continue;
        // The canvas is fixed only once a button has been added, so a canvas on top without usable
        // buttons does not hide those below it.
        if (scopeCanvas && it->canvas != scopeCanvas) break;
        const RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        Vec4 box = ScreenBox(*rt, it->canvas->eventCamera());
        if (it->clipped)
            box = {std::max(box.x, it->clip.x), std::max(box.y, it->clip.y),
                   std::min(box.z, it->clip.z), std::min(box.w, it->clip.w)};
        box = {std::max(box.x, 0.0f), std::max(box.y, 0.0f), std::min(box.z, screen.x),
               std::min(box.w, screen.y)};
        // Boxes that do not overlap come out of the intersections with a negative size and are
        // dropped here too.
        if (box.z - box.x < 1 || box.w - box.y < 1) continue;  // off screen or clipped away
        // One pixel of slack per edge: on a 1080 px wide screen, a box from 1 to 1079 still covers
        // it.
        const bool coversScreen =
            box.x <= 1 && box.y <= 1 && box.z >= screen.x - 1 && box.w >= screen.y - 1;
        Button* b = g->gameObject()->GetComponent<Button>();
        const bool usable = b && b->isActiveAndEnabled() && b->interactable();
        // Any raycast target this large ends the walk, button or not. A usable button becomes the
        // backdrop and is never a candidate itself.
        if (coversScreen) {
            if (usable) scope.backdrop = b;
            break;
        }
        if (!usable || !b->navigable()) continue;
        // When one object yields several draw items, the top-most gives the button its box.
        const bool seen = std::any_of(scope.buttons.begin(), scope.buttons.end(),
                                      [&](const Candidate& c) { return c.button == b; });
        if (seen) continue;
        scope.buttons.push_back({b, box});
        scopeCanvas = it->canvas;
    }
    return scope;
}

const Candidate* Find(const Scope& scope, const Button* b) {
    // An empty focus passes nullptr here and matches nothing, which makes Process pick a new
    // button.
    for (const Candidate& c : scope.buttons)
        if (c.button == b) return &c;
    return nullptr;
}

// Picks the button that gets the focus when there is none. Areas within 1 square pixel count as
// equal, so rounding does not decide; y grows upwards, so the greater y is higher up.
const Candidate* Largest(const Scope& scope) {
    const Candidate* best = nullptr;
    for (const Candidate& c : scope.buttons) {
        // Equal sizes go to the one higher up, then further left (reading order).
        if (!best || Area(c.box) > Area(best->box) + 1 ||
            (std::abs(Area(c.box) - Area(best->box)) <= 1 &&
             (Centre(c.box).y > Centre(best->box).y + 1 ||
              (std::abs(Centre(c.box).y - Centre(best->box).y) <= 1 &&
               Centre(c.box).x < Centre(best->box).x))))
            best = &c;
    }
    return best;
}

// The nearest candidate in `dir` from `from`: along the direction counts once,
// across it twice, so a button straight ahead wins over a nearer one off to the side.
const Candidate* Neighbour(const Scope& scope, const Candidate& from, Vec2 dir) {
    const Vec2 origin = Centre(from.box);
    const Candidate* best = nullptr;
    float bestScore = 0;
    for (const Candidate& c : scope.buttons) {
        if (c.button == from.button) continue;
        const Vec2 d = Centre(c.box) - origin;
        const float along = glm::dot(d, dir);
        // Leaves out buttons behind the origin and those level with it.
        if (along <= 1) continue;
        const float across = std::abs(d.x * dir.y - d.y * dir.x);
        // Going right, a button 100 ahead and 60 to the side scores 100 + 2 * 60 = 220 and loses
        // to one 200 straight ahead.
        const float score = along + 2 * across;
        if (!best || score < bestScore) best = &c, bestScore = score;
    }
    return best;
}

// Returns zero or a unit step along one axis, which the scoring relies on. Opposite keys cancel
// out, and the stick counts only when keys and pad buttons give nothing.
Vec2 HeldDirection() {
    Vec2 d(0, 0);
    if (Input::GetKey(Key::Left) || Input::GetKey(Key::A) ||
        Input::GetPadButton(PadButton::DpadLeft))
        d.x -= 1;
    if (Input::GetKey(Key::Right) || Input::GetKey(Key::D) ||
        Input::GetPadButton(PadButton::DpadRight))
        d.x += 1;
    if (Input::GetKey(Key::Up) || Input::GetKey(Key::W) || Input::GetPadButton(PadButton::DpadUp))
        d.y += 1;
    if (Input::GetKey(Key::Down) || Input::GetKey(Key::S) ||
        Input::GetPadButton(PadButton::DpadDown))
        d.y -= 1;
    if (d == Vec2(0, 0) && Input::gamepadConnected()) {
        // The stick picks the one axis it leans along most.
        const Vec2 s = Input::gamepadLeftStick();
        if (glm::length(s) > FocusNavigation::kStickThreshold)
            d = std::abs(s.x) >= std::abs(s.y) ? Vec2(s.x > 0 ? 1 : -1, 0)
                                               : Vec2(0, s.y > 0 ? 1 : -1);
    }
    // Two keys at once (up and right) read as the one pressed along the longer way.
    if (d.x != 0 && d.y != 0) d.x = 0;
    // Of a diagonal the vertical part remains: (1, 1) has become (0, 1).
    return d;
}

bool SubmitPressed() {
    return Input::GetKeyDown(Key::Enter) || Input::GetKeyDown(Key::Space) ||
           Input::GetPadButtonDown(PadButton::A);
}
bool BackPressed() {
    return Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::B);
}

// Sends the button the click a tap on its centre would, so every click
// handler on its object (not only onClick's listeners) hears it.
void Click(Button& b, const Vec4& box) {
    // Only click handlers on the button's own object are called. No down or up is sent, and no
    // pointer is recorded in UiState.
    GameObject* go = b.gameObject();
    PointerEventData d;
    d.pointerId = -1;
    d.position = d.pressPosition = Centre(box);
    d.pointerPress = Ref<GameObject>(go);
    d.rawPointerPress = d.pointerCurrentRaycast = d.pointerPress;
    d.eligibleForClick = true;
    ExecuteEvent<IPointerClickHandler>(go, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
}

// The box is not clipped, unlike the ones FindScope makes, so it is also right for a button
// scrolled out of its viewport.
Vec4 BoxOf(Button& b) {
    auto* rt = b.gameObject()->GetComponent<RectTransform>();
    const Canvas* canvas = b.gameObject()->GetComponentInParent<Canvas>();
    if (!rt) return {0, 0, 0, 0};
    return ScreenBox(*rt, canvas ? canvas->rootCanvas()->eventCamera() : nullptr);
}

float CanvasScale(const Button& b) {
    const Canvas* canvas = b.gameObject()->GetComponentInParent<Canvas>();
    return canvas ? canvas->scaleFactor() : 1.0f;
}

// A button on a scrolling row is scrolled fully into its viewport when it takes
// the focus, so a focus moved along the row brings the next ones in.
void Reveal(Button& b) {
    ScrollRect* scroll = b.gameObject()->GetComponentInParent<ScrollRect>();
    if (!scroll || !scroll->content() || !scroll->viewport()) return;
    const Canvas* canvas = b.gameObject()->GetComponentInParent<Canvas>();
    const Camera* cam = canvas ? canvas->rootCanvas()->eventCamera() : nullptr;
    const Vec4 view = ScreenBox(*scroll->viewport(), cam);
    const Vec4 box = BoxOf(b);
    constexpr float kPad = 8;  // [Units: px]
    Vec2 shift(0, 0);
    if (scroll->horizontal()) {
        // With the viewport's right edge at 500 and the button's at 540, the shift is 500 - 540 -
        // 8 = -48 px. The left edge is tested second, so it wins for a button sticking out on both
        // sides.
        if (box.z > view.z) shift.x = view.z - box.z - kPad;
        if (box.x < view.x) shift.x = view.x - box.x + kPad;
    }
    if (scroll->vertical()) {
        if (box.w > view.w) shift.y = view.w - box.w - kPad;
        if (box.y < view.y) shift.y = view.y - box.y + kPad;
    }
    if (shift == Vec2(0, 0)) return;
    RectTransform* content = scroll->content();
    // The shift is in pixels and the anchored position in interface units: -48 px at factor 2
    // moves the content by -24.
    content->SetAnchoredPosition(content->anchoredPosition() + shift / CanvasScale(b));
    scroll->StopMovement();
}

// The nearest button in `dir` on the focused button's scrolling row, inside
// its viewport or not; nullptr when it is on none or there is none that way.
Button* AlongTheRow(Button& from, Vec2 dir) {
    ScrollRect* scroll = from.gameObject()->GetComponentInParent<ScrollRect>();
    if (!scroll || !scroll->content()) return nullptr;
    // Across the row's scrolling axis there is no answer, which leaves the step to Neighbour.
    if ((dir.x != 0 && !scroll->horizontal()) || (dir.y != 0 && !scroll->vertical()))
        return nullptr;
    const Vec2 origin = Centre(BoxOf(from));
    Button* best = nullptr;
    float bestScore = 0;
    for (Button* b : scroll->content()->gameObject()->GetComponentsInChildren<Button>()) {
        if (b == &from || !b->isActiveAndEnabled() || !b->interactable() || !b->navigable())
            continue;
        const Vec2 d = Centre(BoxOf(*b)) - origin;
        const float along = glm::dot(d, dir);
        if (along <= 1) continue;
        // The same score as in Neighbour, so both searches prefer the same kind of target.
        const float score = along + 2 * std::abs(d.x * dir.y - d.y * dir.x);
        if (!best || score < bestScore) best = b, bestScore = score;
    }
    return best;
}

}  // namespace

std::vector<Button*> FocusNavigation::Candidates() {
    std::vector<Button*> out;
    for (const Candidate& c : FindScope().buttons) out.push_back(c.button);
    return out;
}

Button* FocusNavigation::focused() {
    return UiState::Get().focus.focused.Get();
}

// The button is not checked against the reachable ones; the next Process replaces it if it is not
// among them. A nullptr clears the focus and hides the highlight.
void FocusNavigation::SetFocus(Button* button) {
    auto& f = UiState::Get().focus;
    f.focused = Ref<Button>(button);
    f.highlight = button != nullptr;
}

bool FocusNavigation::highlightShown() {
    const auto& f = UiState::Get().focus;
    return f.highlight && f.focused;
}

bool FocusNavigation::tookInputThisFrame() {
    return UiState::Get().focus.tookInput;
}

bool FocusNavigation::enabled() {
    return UiState::Get().focus.enabled;
}

void FocusNavigation::SetEnabled(bool on) {
    auto& f = UiState::Get().focus;
    f.enabled = on;
    // The highlight flag keeps its value, but highlightShown turns false because it also needs a
    // focused button.
    if (!on) f.focused.Reset();
}

void FocusNavigation::Process() {
    auto& f = UiState::Get().focus;
    // Cleared before the enabled test, so switching navigation off cannot leave an old true
    // behind.
    f.tookInput = false;
    if (!f.enabled) return;
    for (const PointerEvent& e : Input::pointerEvents())
        if (e.phase == PointerPhase::Down) f.highlight = false;  // a finger took over

    const Scope scope = FindScope();
    const Vec2 dir = HeldDirection();
    const bool submit = SubmitPressed();
    const bool back = BackPressed();
    const float now = Time::unscaledTime();
    // A direction steps once when pressed, then repeats while held.
    bool step = false;
    // A new direction steps at once and waits kRepeatDelay for the next step, then kRepeatInterval
    // between further ones. Letting go only records the zero direction. This runs before the early
    // returns, so a key held while no button was reachable does not count as newly pressed later.
    if (dir != f.heldDirection) {
        f.heldDirection = dir;
        step = dir != Vec2(0, 0);
        f.repeatAt = now + kRepeatDelay;
    } else if (dir != Vec2(0, 0) && now >= f.repeatAt) {
        step = true;
        f.repeatAt = now + kRepeatInterval;
    }

    // With no button to focus, back can still click the backdrop.
    if (scope.buttons.empty()) {
        f.focused.Reset();
        if (back && scope.backdrop) {
            f.tookInput = true;
            Click(*scope.backdrop, BoxOf(*scope.backdrop));
        }
        return;
    }
    const Candidate* current = Find(scope, f.focused.Get());
    if (!current) {
        // Cannot be nullptr, since the scope holds at least one button here.
        current = Largest(scope);
        f.focused = Ref<Button>(current->button);
    }
    if (!step && !submit && !back) return;
    f.tookInput = true;
    // Declared outside the step's block because current may point to it until the submit at the
    // end.
    Candidate moved{};
    if (step) {
        // The first key only shows where the focus is.
        Button* next = current->button;
        // Along a scrolling row its next button comes first, shown or not.
        if (f.highlight) {
            if (Button* onRow = AlongTheRow(*current->button, dir))
                next = onRow;
            else if (const Candidate* near = Neighbour(scope, *current, dir))
                next = near->button;
        }
        f.focused = Ref<Button>(next);
        f.highlight = true;
        // Revealing may move the row, so the new button's box is measured only afterwards.
        Reveal(*next);
        if (next != current->button) {
            moved = {next, BoxOf(*next)};
            current = &moved;
        }
    }
    if (back) {
        // The top-most cancel button takes back first, and the backdrop only when there is none.
        // Either one ends the call, so a submit in the same frame is dropped.
        for (const Candidate& c : scope.buttons)
            if (c.button->cancel()) {
                Click(*c.button, c.box);
                return;
            }
        if (scope.backdrop) {
            Click(*scope.backdrop, BoxOf(*scope.backdrop));
            return;
        }
        // Nothing answered back, so unless a step or submit also happened the input is reported as
        // not taken.
        f.tookInput = step || submit;
        if (!submit) return;
    }
    if (submit) {
        f.highlight = true;
        // After a step in the same frame this is the newly focused button with its fresh box.
        Click(*current->button, current->box);
    }
}

Graphic* FocusOutlineGraphic() {
    UiState* ui = UiState::Find();
    if (!ui || !ui->focus.highlight || !ui->focus.enabled) return nullptr;
    Button* b = ui->focus.focused.Get();
    // The button may have been disabled since Process last checked the focus.
    if (!b || !b->isActiveAndEnabled()) return nullptr;
    // The button's target graphic gets the outline if it has one, else a graphic on its own
    // object, which may be nullptr.
    if (Graphic* g = b->targetGraphic()) return g;
    return b->gameObject()->GetComponent<Graphic>();
}

}  // namespace engine::ui
