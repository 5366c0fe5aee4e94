#pragma once
// Private to engine/platform: the Window's back end, so SDL stays out of the
// public headers.
//
// Turns SDL events into engine::Input: the mouse's primary button and every
// finger become pointers (Input::PushMouse, Input::PushFinger: each takes the
// lowest free id, so a lone mouse or finger is 0), keys map onto engine::Key, the wheel into scroll
// steps, and the first connected game controller's left stick into the gamepad stick. Positions
// become drawable pixels with the origin at the bottom left (a finger's
// normalised window position spans the drawable). SDL's copies of touches as
// mouse events and of the mouse as touches are dropped, so nothing counts twice
// (the Window also asks SDL not to make them).
//
// The Window owns one and feeds it every event; tests feed it made-up events.
// Needs a current Runtime while it feeds Input.

#include <SDL2/SDL.h>

#include <array>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class SdlInput {
  public:
    SdlInput();
    // Closes the game controllers it opened.
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Window size in screen points and its drawable size in pixels (they differ
    // on high-DPI screens). [Units: pt, px]
    void SetGeometry(const Vec2& windowPoints, const Vec2& drawablePixels);
    // Feeds one event; returns true when it was an input event.
    bool Handle(const SDL_Event& e);
    // Lifts every pressed key, button and pointer (sending the pointers' Up), so
    // nothing stays held while the window has no focus.
    void ReleaseAll();
    // Pointers currently down (mouse button or fingers).
    static int activePointers();

    // Radial dead zone of the left stick, as a fraction of full tilt.
    static constexpr float kStickDeadZone = 0.2f;
    // The stick value for raw SDL axis values (-32768..32767, y down): dead
    // zone removed, rescaled to 0..1 beyond it, y up.
    static Vec2 StickFromAxes(int rawX, int rawY);

  private:
    Vec2 ToPixels(float x, float y) const;        // window points to bottom-left pixels
    Vec2 FingerToPixels(float x, float y) const;  // normalised window position to pixels
    void UpdateStick();

    Vec2 window_{1280, 720};
    Vec2 drawable_{1280, 720};
    std::vector<SDL_GameController*> controllers_;
    std::array<bool, 3> buttons_{};
};

}  // namespace engine
