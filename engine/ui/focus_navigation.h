#pragma once
// Menus by keyboard and gamepad. What a finger could press is what a key may
// press: the focus moves among the buttons of the top-most menu on screen, and
// the interface pass carries the keys and the pad out every frame, after the
// pointer events.
//
// The menu is found the way a finger finds it. Going down the drawn elements
// from the top, the buttons that catch the pointer, are interactable and
// navigable, and lie on screen are the candidates, up to the first element that
// catches the pointer over the whole screen (a dimmed backdrop: nothing under
// it can be touched) and only on the top-most canvas that has any. With no
// candidates (a level being played) the keys are left to the game.
//
// Keys: arrows / WASD, the d-pad or the left stick move the focus to the
// nearest button in that direction (held, they repeat); on a scrolling row
// (ScrollRect) the row scrolls to bring the next button into view; Enter, Space or pad A
// press the focused button (a click, as a tap would send); Escape or pad B go
// back: they press the top-most candidate marked `cancel` (a close or back
// button) or, without one, a backdrop that is itself a button (a tap beside
// the panel). The first focus of a menu is its largest button.
//
// The focused button is outlined (a pulsing ring behind it, on real time, so it
// pulses while the game is paused) once a key or pad button has been used,
// until a pointer goes down again.

#include <vector>

namespace engine::ui {

class Button;

class FocusNavigation {
  public:
    // The buttons a finger could press now, top-most first (see above).
    static std::vector<Button*> Candidates();
    // The focused button; nullptr when there is no menu.
    static Button* focused();
    // Moves the focus (a candidate or nullptr) and shows it.
    static void SetFocus(Button* button);
    // The focus outline is drawn.
    static bool highlightShown();
    // A key or pad button went to a menu this frame: the game should not also
    // read it (a back press that closed the pause panel must not open it again).
    static bool tookInputThisFrame();
    // Off: keys and pad are left to the game (on by default).
    static bool enabled();
    static void SetEnabled(bool on);

    // One frame's navigation; the interface pass calls it after the pointer events.
    static void Process();

    // [Units: s] a held direction repeats after kRepeatDelay, then every kRepeatInterval.
    static constexpr float kRepeatDelay = 0.45f;
    static constexpr float kRepeatInterval = 0.15f;
    // The stick counts as a direction beyond this tilt.
    static constexpr float kStickThreshold = 0.5f;
};

}  // namespace engine::ui
