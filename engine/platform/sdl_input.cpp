/*
 * Translates SDL events into calls on Input. Handle picks the event kind, converts window
 * coordinates to bottom-left drawable pixels, maps SDL's codes to the engine's own and feeds the
 * result. SetGeometry has to be kept up to date, as both position conversions depend on it. The
 * opened controllers are held here until they are unplugged or the object is destroyed, and the
 * first of them supplies the stick. ReleaseAll undoes whatever is still pressed by feeding
 * releases through the same Input calls.
 */
#include "engine/platform/internal/sdl_input.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/input.h"

namespace engine {

namespace {
// Keys by physical position (scancodes), so WASD stays WASD on any layout.
bool MapKey(SDL_Scancode sc, Key& out) {
    // The output is written only when the result is true, so callers must check it before using
    // the key.
    switch (sc) {
        case SDL_SCANCODE_LEFT:
            out = Key::Left;
            return true;
        case SDL_SCANCODE_RIGHT:
            out = Key::Right;
            return true;
        case SDL_SCANCODE_UP:
            out = Key::Up;
            return true;
        case SDL_SCANCODE_DOWN:
            out = Key::Down;
            return true;
        case SDL_SCANCODE_W:
            out = Key::W;
            return true;
        case SDL_SCANCODE_A:
            out = Key::A;
            return true;
        case SDL_SCANCODE_S:
            out = Key::S;
            return true;
        case SDL_SCANCODE_D:
            out = Key::D;
            return true;
        case SDL_SCANCODE_SPACE:
            out = Key::Space;
            return true;
        // The main and keypad Enter both feed the one Key::Enter.
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            out = Key::Enter;
            return true;
        case SDL_SCANCODE_ESCAPE:
            out = Key::Escape;
            return true;
        case SDL_SCANCODE_TAB:
            out = Key::Tab;
            return true;
        case SDL_SCANCODE_F1:
            out = Key::F1;
            return true;
        case SDL_SCANCODE_F2:
            out = Key::F2;
            return true;
        case SDL_SCANCODE_F3:
            out = Key::F3;
            return true;
        case SDL_SCANCODE_F11:
            out = Key::F11;
            return true;
        case SDL_SCANCODE_Q:
            out = Key::Q;
            return true;
        case SDL_SCANCODE_E:
            out = Key::E;
            return true;
        case SDL_SCANCODE_R:
            out = Key::R;
            return true;
        case SDL_SCANCODE_P:
            out = Key::P;
            return true;
        default:
            break;
    }
    // The digits 1 to 9 are consecutive in SDL's scancodes and in Key, so an offset is enough:
    // SDL_SCANCODE_3 is 2 past SDL_SCANCODE_1 and gives Num3. Reordering Num1 to Num9 in Key would
    // break this and the keypad case below.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
        out = static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_1));
        return true;
    }
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
        out = static_cast<Key>(static_cast<int>(Key::Num1) + (sc - SDL_SCANCODE_KP_1));
        return true;
    }
    return false;
}

// Buttons without a PadButton return false and leave the output unwritten.
bool MapPadButton(Uint8 b, PadButton& out) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            out = PadButton::A;
            return true;
        case SDL_CONTROLLER_BUTTON_B:
            out = PadButton::B;
            return true;
        case SDL_CONTROLLER_BUTTON_X:
            out = PadButton::X;
            return true;
        case SDL_CONTROLLER_BUTTON_Y:
            out = PadButton::Y;
            return true;
        case SDL_CONTROLLER_BUTTON_BACK:
            out = PadButton::Back;
            return true;
        case SDL_CONTROLLER_BUTTON_START:
            out = PadButton::Start;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            out = PadButton::DpadUp;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            out = PadButton::DpadDown;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            out = PadButton::DpadLeft;
            return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            out = PadButton::DpadRight;
            return true;
        default:
            return false;
    }
}

// Gives the index Input::GetMouseButton uses, which differs from SDL's order: SDL numbers the
// middle button before the right one. Other buttons give -1.
int MouseButtonIndex(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}
}  // namespace

SdlInput::SdlInput() = default;

SdlInput::~SdlInput() {
    // Controllers unplugged earlier were already closed and taken off the list, so each is closed
    // once.
    for (auto* c : controllers_) SDL_GameControllerClose(c);
}

void SdlInput::SetGeometry(const Vec2& windowPoints, const Vec2& drawablePixels) {
    // At least 1 by 1, because ToPixels divides by the window size and a window may report 0.
    window_ = glm::max(windowPoints, Vec2(1));
    drawable_ = glm::max(drawablePixels, Vec2(1));
}

// Scales points to pixels and flips y. With a 1280x720 window and a 2560x1440 drawable, the point
// (100, 20) becomes (200, 1400).
Vec2 SdlInput::ToPixels(float x, float y) const {
    const Vec2 scale = drawable_ / window_;
    return {x * scale.x, drawable_.y - y * scale.y};
}

// On a 1280x720 drawable, (0.25, 0.25) becomes (320, 540). The window size plays no part, since
// the input is already a fraction of it.
Vec2 SdlInput::FingerToPixels(float x, float y) const {
    // Normalised over the window, y down; a finger dragged off the edge stays at it.
    return {std::clamp(x, 0.0f, 1.0f) * drawable_.x,
            (1.0f - std::clamp(y, 0.0f, 1.0f)) * drawable_.y};
}

// Counts what Input holds, so pointers fed by scripts or tests are included.
int SdlInput::activePointers() {
    return static_cast<int>(Input::heldPointers().size());
}

Vec2 SdlInput::StickFromAxes(int rawX, int rawY) {
    // SDL's y axis points down, hence the minus. The clamp is needed because -32768 / 32767 falls
    // just below -1.
    Vec2 v(std::clamp(rawX / 32767.0f, -1.0f, 1.0f), std::clamp(-rawY / 32767.0f, -1.0f, 1.0f));
    const float len = glm::length(v);
    // Also keeps a centred stick, whose length is 0, away from the division below.
    if (len <= kStickDeadZone) return {0, 0};
    // Rescale so the stick leaves the dead zone at 0 rather than jumping to 0.2.
    const float scaled = std::min(1.0f, (len - kStickDeadZone) / (1.0f - kStickDeadZone));
    // Dividing by the length keeps the direction, and only the strength is rescaled. A raw x near
    // 16384 is a tilt of 0.5 and gives (0.5 - 0.2) / 0.8 = 0.375. A full diagonal has a length
    // above 1 and is cut back to 1.
    return v / len * scaled;
}

// Reads the axes afresh from the first controller still connected, so when that one is unplugged
// the next in the list takes over.
void SdlInput::UpdateStick() {
    if (controllers_.empty()) {
        Input::SetGamepad(false, {0, 0});
        return;
    }
    SDL_GameController* c = controllers_.front();
    Input::SetGamepad(true, StickFromAxes(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX),
                                          SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY)));
}

// True means the event was of an input kind, even if it was dropped as a copy or repeat or has no
// mapping here.
bool SdlInput::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches come as finger events; SDL's mouse copies of them would double them.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const Vec2 p = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Input::SetMousePosition(p);
            const int b = MouseButtonIndex(e.button.button);
            // An unmapped button has still moved the mouse position above.
            if (b < 0) return true;
            // Remembered so that ReleaseAll knows which buttons to lift.
            buttons_[b] = down;
            if (b == 0)
                Input::PushMouse(down ? PointerPhase::Down : PointerPhase::Up, p);
            else
                Input::SetMouseButton(b, down);
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            const Vec2 p = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            Input::SetMousePosition(p);
            Input::PushMouse(PointerPhase::Drag, p);  // nothing while the button is up
            return true;
        }
        case SDL_MOUSEWHEEL: {
            float steps = e.wheel.preciseY;
            // A flipped wheel reports the opposite sign, so it is turned back to keep up positive.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            Input::AddScroll(steps);
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's touch copies of the mouse would double it: the mouse is its own pointer.
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
            const PointerPhase phase = e.type == SDL_FINGERDOWN ? PointerPhase::Down
                                       : e.type == SDL_FINGERUP ? PointerPhase::Up
                                                                : PointerPhase::Drag;
            // Finger ids are per touch device: two screens may both number a finger 0.
            const auto finger =
                static_cast<int64_t>((static_cast<uint64_t>(e.tfinger.touchId) << 32) ^
                                     static_cast<uint64_t>(e.tfinger.fingerId));
            Input::PushFinger(finger, phase, FingerToPixels(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is not a new press.
            if (e.key.repeat) return true;
            Key k;
            if (MapKey(e.key.keysym.scancode, k)) Input::SetKey(k, e.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added device, which is a device index; the removal event below carries an
            // instance id instead, so the two cannot be compared directly.
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers_.push_back(c);
                Log::Info("Game controller connected: {}", SDL_GameControllerName(c));
            }
            UpdateStick();
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it =
                std::find_if(controllers_.begin(), controllers_.end(), [&](SDL_GameController* c) {
                    // The instance id is reached through the controller's joystick. No match means
                    // the controller was never opened here, and then only the stick is refreshed.
                    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) ==
                           e.cdevice.which;
                });
            if (it != controllers_.end()) {
                Log::Info("Game controller disconnected: {}", SDL_GameControllerName(*it));
                SDL_GameControllerClose(*it);
                controllers_.erase(it);
            }
            // Runs after the erase, so it sees the remaining controllers; with none left it marks
            // the gamepad disconnected, which also releases its buttons.
            UpdateStick();
            return true;
        }
        // The event's own axis and value are not used: any axis movement makes the left stick be
        // read again as a pair, which the radial dead zone needs.
        case SDL_CONTROLLERAXISMOTION:
            UpdateStick();
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            PadButton b;
            if (MapPadButton(e.cbutton.button, b))
                Input::SetPadButton(b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        }
        default:
            return false;
    }
}

void SdlInput::ReleaseAll() {
    // The pointers' Ups also free the mouse's pointer id and clear button 0 in Input.
    Input::ReleasePointers();
    for (int b = 0; b < 3; ++b)
        if (buttons_[b]) Input::SetMouseButton(b, false);
    buttons_ = {};
    // Goes through SetKey rather than clearing the state, so each held key also gets its up edge.
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        if (Input::GetKey(static_cast<Key>(k))) Input::SetKey(static_cast<Key>(k), false);
    for (int b = 0; b < static_cast<int>(PadButton::Count); ++b)
        if (Input::GetPadButton(static_cast<PadButton>(b)))
            Input::SetPadButton(static_cast<PadButton>(b), false);
    // Centres the stick but leaves the pad connected; the next axis event reads the real position
    // again.
    if (!controllers_.empty()) Input::SetGamepad(true, {0, 0});
}

}  // namespace engine
