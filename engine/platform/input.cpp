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
    Vec2 screen{1280, 720};
};
InputState& S() {
    return Runtime::Current().GetService<InputState>();
}

constexpr const char* kKeyNames[] = {"Left", "Right", "Up",    "Down",   "W",   "A",  "S",
                                     "D",    "Space", "Enter", "Escape", "Tab", "F1", "F2",
                                     "F3",   "F11",   "Q",     "E",      "R",   "1",  "2",
                                     "3",    "4",     "5",     "6",      "7",   "8",  "9"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));
}  // namespace

const char* ToString(PointerPhase p) {
    switch (p) {
        case PointerPhase::Down:
            return "Down";
        case PointerPhase::Drag:
            return "Drag";
        case PointerPhase::Up:
            return "Up";
    }
    return "?";
}

const char* ToString(Key k) {
    const auto i = static_cast<size_t>(k);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "?";
}

bool KeyFromName(std::string_view name, Key& out) {
    for (size_t i = 0; i < std::size(kKeyNames); ++i)
        if (name == kKeyNames[i]) {
            out = static_cast<Key>(i);
            return true;
        }
    return false;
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
Vec2 Input::screenSize() {
    return S().screen;
}

void Input::NewFrame() {
    auto& s = S();
    s.events.clear();
    s.down.fill(false);
    s.up.fill(false);
    s.scroll = 0;
}

void Input::PushPointer(const PointerEvent& e) {
    auto& s = S();
    s.events.push_back(e);
    s.mouse = e.position;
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
}
void Input::AddScroll(float steps) {
    S().scroll += steps;
}
void Input::SetGamepad(bool connected, const Vec2& stick) {
    auto& s = S();
    s.pad = connected;
    s.stick = connected ? stick : Vec2(0);
}
void Input::SetScreenSize(const Vec2& size) {
    S().screen = size;
}
void Input::Reset() {
    S() = InputState{};
}

}  // namespace engine
