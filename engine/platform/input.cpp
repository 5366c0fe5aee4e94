#include "engine/platform/input.h"

#include <array>

#include "engine/core/runtime.h"

namespace engine {

namespace {
struct InputState : Runtime::Service {
    std::vector<PointerEvent> events;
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
    bool confined = false;
    bool mouseKnown = false;  // a position was fed: `mouse` is not the default
};
InputState& S() {
    return Runtime::Current().GetService<InputState>();
}
}  // namespace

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

void Input::PushPointer(const PointerEvent& e) {
    auto& s = S();
    s.events.push_back(e);
    s.mouse = e.position;
    s.mouseKnown = true;
}

void Input::SetKey(Key k, bool isDown) {
    auto& s = S();
    const auto i = static_cast<size_t>(k);
    if (i >= s.held.size() || s.held[i] == isDown) return;
    s.held[i] = isDown;
    (isDown ? s.down : s.up)[i] = true;
}

void Input::SetMouseButton(int b, bool isDown) {
    if (b >= 0 && b < 3) S().buttons[b] = isDown;
}
void Input::SetMousePosition(const Vec2& p) {
    S().mouse = p;
    S().mouseKnown = true;
}
void Input::AddScroll(float steps) {
    S().scroll += steps;
}
void Input::SetGamepad(bool connected, const Vec2& stick) {
    auto& s = S();
    s.pad = connected;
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
    if (s.focus && !focused) s.focusLost = true;
    s.focus = focused;
}
void Input::SetScreenSize(const Vec2& size) {
    S().screen = size;
}
void Input::Reset() {
    S() = InputState{};
}

void Input::SetPointerConfined(bool on) {
    auto& s = S();
    s.confined = on;
    if (on && !s.mouseKnown) s.mouse = s.screen * 0.5f;
}
bool Input::pointerConfined() {
    return S().confined;
}

}  // namespace engine
