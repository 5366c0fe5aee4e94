/*
 * Keeps the input state of the current Runtime and turns what back ends report into pointer
 * events, held lists and per-frame edge flags. Feeding calls change one shared InputState, and the
 * getters read it back. Finger and mouse calls first settle on a pointer id, then go through Push,
 * which records the event and keeps the held list in step. NewFrame has to run before a frame's
 * feeding, since it wipes events and edges but leaves whatever is held.
 */
#include "engine/platform/input.h"

#include <algorithm>
#include <array>

#include "engine/core/runtime.h"

namespace engine {

namespace {
// The state behind every Input call, kept as a Runtime service, so a current Runtime is needed
// before anything is read or fed. Held values last across frames, while events, down, up, padDown,
// padUp, focusLost and scroll cover a single frame.
struct InputState : Runtime::Service {
    std::vector<PointerEvent> events;
    std::vector<HeldPointer> pointers;  // held now, in the order they went down
    struct Finger {
        int64_t finger;
        int id;
    };
    std::vector<Finger> fingers;  // fingers down, by the back end's number
    int mouseId = -1;             // the pointer the mouse's button holds
    std::array<bool, static_cast<size_t>(Key::Count)> held{}, down{}, up{};
    std::array<bool, 3> buttons{};
    Vec2 mouse{0, 0};
    float scroll = 0;
    bool pad = false;
    Vec2 stick{0, 0};
    std::array<bool, static_cast<size_t>(PadButton::Count)> padHeld{}, padDown{}, padUp{};
    bool focus = true;
    bool focusLost = false;
    Vec2 screen{1280, 720};
};
InputState& S() {
    return Runtime::Current().GetService<InputState>();
}

// Tries 0, 1, 2 and so on until no held pointer has the id: with 0 and 2 held it returns 1. With n
// pointers held it ends at n at the latest.
int LowestFreeId(const InputState& s) {
    for (int id = 0;; ++id)
        if (std::none_of(s.pointers.begin(), s.pointers.end(),
                         [&](const HeldPointer& h) { return h.id == id; }))
            return id;
}
// Common end of all pointer feeding. The event is recorded even when its id is not held; only the
// held list ignores such a Drag or Up.
void Push(InputState& s, const PointerEvent& e, PointerDevice device) {
    s.events.push_back(e);
    s.mouse = e.position;
    auto it = std::find_if(s.pointers.begin(), s.pointers.end(),
                           [&](const HeldPointer& h) { return h.id == e.id; });
    switch (e.phase) {
        case PointerPhase::Down:
            // A Down of an id still held: its Up was lost, and this is a new press.
            if (it != s.pointers.end()) s.pointers.erase(it);
            // The press position and the latest position start out equal; a Drag then moves only
            // the latter.
            s.pointers.push_back({e.id, device, e.position, e.position});
            break;
        case PointerPhase::Drag:
            if (it != s.pointers.end()) it->position = e.position;
            break;
        case PointerPhase::Up:
            if (it != s.pointers.end()) s.pointers.erase(it);
            // The finger or the mouse button that held the id is lifted with it.
            std::erase_if(s.fingers, [&](const InputState::Finger& f) { return f.id == e.id; });
            if (s.mouseId == e.id) {
                s.mouseId = -1;
                s.buttons[0] = false;
            }
            break;
    }
}
}  // namespace

const std::vector<HeldPointer>& Input::heldPointers() {
    return S().pointers;
}

const HeldPointer* Input::GetHeldPointer(int id) {
    for (const HeldPointer& h : S().pointers)
        if (h.id == id) return &h;
    return nullptr;
}

const std::vector<PointerEvent>& Input::pointerEvents() {
    return S().events;
}
bool Input::GetKey(Key k) {
    return S().held[static_cast<size_t>(k)];
}
bool Input::GetKeyDown(Key k) {
    return S().down[static_cast<size_t>(k)];
}
bool Input::GetKeyUp(Key k) {
    return S().up[static_cast<size_t>(k)];
}
Vec2 Input::mousePosition() {
    return S().mouse;
}
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < 3 && S().buttons[b];
}
float Input::mouseScrollDelta() {
    return S().scroll;
}
Vec2 Input::gamepadLeftStick() {
    return S().stick;
}
bool Input::gamepadConnected() {
    return S().pad;
}
bool Input::GetPadButton(PadButton b) {
    return S().padHeld[static_cast<size_t>(b)];
}
bool Input::GetPadButtonDown(PadButton b) {
    return S().padDown[static_cast<size_t>(b)];
}
bool Input::GetPadButtonUp(PadButton b) {
    return S().padUp[static_cast<size_t>(b)];
}
bool Input::hasFocus() {
    return S().focus;
}
bool Input::focusLostThisFrame() {
    return S().focusLost;
}
Vec2 Input::screenSize() {
    return S().screen;
}

// Held keys, pointers, pad buttons, the stick and the mouse position stay, so a key kept down
// still reads as held but no longer as just pressed.
void Input::NewFrame() {
    auto& s = S();
    s.events.clear();
    s.down.fill(false);
    s.up.fill(false);
    s.padDown.fill(false);
    s.padUp.fill(false);
    s.focusLost = false;
    s.scroll = 0;
}

void Input::PushPointer(const PointerEvent& e, PointerDevice device) {
    auto& s = S();
    if (e.phase == PointerPhase::Down) {
        // The caller's id presses anew: a finger or the mouse that held it lost its Up.
        std::erase_if(s.fingers, [&](const InputState::Finger& f) { return f.id == e.id; });
        if (s.mouseId == e.id) s.mouseId = -1;
    }
    Push(s, e, device);
}

int Input::PushFinger(int64_t finger, PointerPhase phase, const Vec2& position) {
    auto& s = S();
    auto it = std::find_if(s.fingers.begin(), s.fingers.end(),
                           [&](const InputState::Finger& f) { return f.finger == finger; });
    int id = -1;
    if (it != s.fingers.end()) {
        // Copied out of the entry, because Push erases that entry on an Up.
        id = it->id;
    } else if (phase == PointerPhase::Down) {
        // Push must follow before another id is chosen: the search looks at held pointers, not at
        // this finger list.
        id = LowestFreeId(s);
        s.fingers.push_back({finger, id});
    } else {
        return -1;  // went down before anyone listened
    }
    Push(s, {id, phase, position}, PointerDevice::Finger);
    return id;
}

int Input::PushMouse(PointerPhase phase, const Vec2& position) {
    auto& s = S();
    // Set here as well as in Push, so the position follows the mouse while no button is held.
    s.mouse = position;
    if (phase == PointerPhase::Down) {
        if (s.mouseId >= 0) return -1;
        s.mouseId = LowestFreeId(s);
        s.buttons[0] = true;
    }
    // Still -1 for a Drag or Up without a press. On an Up, Push resets mouseId and button 0, so
    // the id is kept here for the return value.
    const int id = s.mouseId;
    if (id < 0) return -1;
    Push(s, {id, phase, position}, PointerDevice::Mouse);
    return id;
}

void Input::ReleasePointers() {
    // Copied: every Up takes its pointer off the list.
    const std::vector<HeldPointer> held = S().pointers;
    for (const HeldPointer& h : held) Push(S(), {h.id, PointerPhase::Up, h.position}, h.device);
}

void Input::SetKey(Key k, bool isDown) {
    auto& s = S();
    const auto i = static_cast<size_t>(k);
    // A report that changes nothing raises no edge. A press and release within one frame leave
    // both down and up set with held false, so a quick tap is not missed.
    if (i >= s.held.size() || s.held[i] == isDown) return;
    s.held[i] = isDown;
    (isDown ? s.down : s.up)[i] = true;
}

void Input::SetMouseButton(int b, bool isDown) {
    if (b >= 0 && b < 3) S().buttons[b] = isDown;
}
void Input::SetMousePosition(const Vec2& p) {
    S().mouse = p;
}
void Input::AddScroll(float steps) {
    S().scroll += steps;
}
void Input::SetGamepad(bool connected, const Vec2& stick) {
    auto& s = S();
    s.pad = connected;
    // A disconnected pad reads as centred, and its held buttons are released with an up edge, so
    // nothing stays pressed.
    s.stick = connected ? stick : Vec2(0);
    if (!connected)
        for (size_t i = 0; i < s.padHeld.size(); ++i)
            if (s.padHeld[i]) s.padHeld[i] = false, s.padUp[i] = true;
}
void Input::SetPadButton(PadButton b, bool isDown) {
    auto& s = S();
    const auto i = static_cast<size_t>(b);
    if (i >= s.padHeld.size()) return;
    if (isDown) s.pad = true;
    if (s.padHeld[i] == isDown) return;
    s.padHeld[i] = isDown;
    (isDown ? s.padDown : s.padUp)[i] = true;
}
void Input::SetFocus(bool focused) {
    auto& s = S();
    // Only the change from focused to unfocused raises the flag, and it stays up until NewFrame
    // even if the focus returns at once.
    if (s.focus && !focused) s.focusLost = true;
    s.focus = focused;
}
void Input::SetScreenSize(const Vec2& size) {
    S().screen = size;
}
void Input::Reset() {
    S() = InputState{};
}

}  // namespace engine
