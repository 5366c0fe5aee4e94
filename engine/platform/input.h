#pragma once
// Input devices as the game sees them: pointer events (mouse and touch alike),
// keys, the mouse's wheel, a gamepad's left stick and buttons, and whether the
// window has the input focus. Back ends (the SDL window,
// scripted input files, tests) feed it before each frame; components read it
// during the frame. Screen positions are pixels with the origin at the bottom
// left, y up.
//
// Pointers: the mouse's primary button and every finger on a touch screen is a
// pointer of its own while it is down, with an id that stays the same from its
// Down to its Up. A pointer going down takes the lowest id no other held
// pointer has, so the first one down is 0 whatever it is, and the mouse and a
// finger held together never share an id. The mouse is a single pointer (its
// other buttons are read as buttons only).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"

namespace engine {

enum class PointerPhase { Down, Drag, Up };
constexpr auto EnumNamesOf(PointerPhase) {
    using enum PointerPhase;
    return EnumNames<PointerPhase>("PointerPhase", {{Down, "Down"}, {Drag, "Drag"}, {Up, "Up"}});
}

struct PointerEvent {
    int id = 0;  // [Limit: >= 0] the pointer's id, from its Down to its Up
    PointerPhase phase = PointerPhase::Down;
    Vec2 position{0, 0};  // [Units: px] origin bottom left
};

// What holds a pointer down.
enum class PointerDevice { Mouse, Finger, Other };
constexpr auto EnumNamesOf(PointerDevice) {
    using enum PointerDevice;
    return EnumNames<PointerDevice>("PointerDevice",
                                    {{Mouse, "Mouse"}, {Finger, "Finger"}, {Other, "Other"}});
}

// A pointer that is down.
struct HeldPointer {
    int id = 0;
    PointerDevice device = PointerDevice::Other;
    Vec2 position{0, 0};       // [Units: px] its latest position
    Vec2 pressPosition{0, 0};  // [Units: px] where it went down
};

enum class Key {
    Left,
    Right,
    Up,
    Down,
    W,
    A,
    S,
    D,
    Space,
    Enter,
    Escape,
    Tab,
    F1,
    F2,
    F3,
    F11,
    Q,
    E,
    R,
    P,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Count
};
// Key names as scripted input writes them ("Left", "W", "Space", "1").
constexpr auto EnumNamesOf(Key) {
    using enum Key;
    return EnumNames<Key>(
        "Key",
        {{Left, "Left"},     {Right, "Right"}, {Up, "Up"},  {Down, "Down"},   {W, "W"},
         {A, "A"},           {S, "S"},         {D, "D"},    {Space, "Space"}, {Enter, "Enter"},
         {Escape, "Escape"}, {Tab, "Tab"},     {F1, "F1"},  {F2, "F2"},       {F3, "F3"},
         {F11, "F11"},       {Q, "Q"},         {E, "E"},    {R, "R"},         {P, "P"},
         {Num1, "1"},        {Num2, "2"},      {Num3, "3"}, {Num4, "4"},      {Num5, "5"},
         {Num6, "6"},        {Num7, "7"},      {Num8, "8"}, {Num9, "9"}});
}
static_assert(NamesOf<Key>().entries.size() == static_cast<size_t>(Key::Count));

// A gamepad's buttons by position (SDL game controller layout: A is the lower
// face button, B the right one).
enum class PadButton { A, B, X, Y, Back, Start, DpadUp, DpadDown, DpadLeft, DpadRight, Count };
// Names as scripted input writes them ("A", "Start", "Up").
constexpr auto EnumNamesOf(PadButton) {
    using enum PadButton;
    return EnumNames<PadButton>("PadButton", {{A, "A"},
                                              {B, "B"},
                                              {X, "X"},
                                              {Y, "Y"},
                                              {Back, "Back"},
                                              {Start, "Start"},
                                              {DpadUp, "Up"},
                                              {DpadDown, "Down"},
                                              {DpadLeft, "Left"},
                                              {DpadRight, "Right"}});
}
static_assert(NamesOf<PadButton>().entries.size() == static_cast<size_t>(PadButton::Count));

class Input {
  public:
    // ---- reading, during a frame ----
    static const std::vector<PointerEvent>& pointerEvents();  // this frame's, in order
    // The pointers down now, in the order they went down.
    static const std::vector<HeldPointer>& heldPointers();
    // The held pointer with this id, or nullptr. Valid until input is fed again.
    static const HeldPointer* GetHeldPointer(int id);
    static bool GetKey(Key k);               // held
    static bool GetKeyDown(Key k);           // went down this frame
    static bool GetKeyUp(Key k);             // went up this frame
    static Vec2 mousePosition();             // last known pointer position
    static bool GetMouseButton(int button);  // 0 primary, 1 secondary, 2 middle
    static float mouseScrollDelta();         // wheel steps this frame, up positive
    static Vec2 gamepadLeftStick();          // each axis -1..1, dead zone applied
    static bool gamepadConnected();
    static bool GetPadButton(PadButton b);      // held
    static bool GetPadButtonDown(PadButton b);  // went down this frame
    static bool GetPadButtonUp(PadButton b);    // went up this frame
    // The window has the input focus (always true headless unless a script says otherwise).
    static bool hasFocus();
    // The focus was lost this frame: what runs should pause rather than freeze.
    static bool focusLostThisFrame();
    static Vec2 screenSize();  // [Units: px]

    // ---- feeding, before a frame ----
    // Starts a new frame: clears this frame's events and edge flags.
    static void NewFrame();
    // A pointer event with an id the caller chose (tests, bots, scripts that
    // name ids); a Drag or Up of an id that is not down is still passed on.
    static void PushPointer(const PointerEvent& e, PointerDevice device = PointerDevice::Other);
    // A touch-screen finger, known by the back end's own number for it (SDL's
    // finger id, a script's finger number). Its Down takes the lowest free
    // pointer id (a Down of a finger already down keeps its id); its Drag and
    // Up reuse that id. Returns the pointer id, or -1 (nothing pushed) for a
    // Drag or Up of a finger that is not down.
    static int PushFinger(int64_t finger, PointerPhase phase, const Vec2& position);
    // The mouse's primary button as a pointer: Down (ignored while held) takes
    // the lowest free id and sets button 0, Drag moves it while held, Up lifts
    // it and clears button 0; every phase moves mousePosition. Returns the
    // pointer id, or -1 when nothing was pushed.
    static int PushMouse(PointerPhase phase, const Vec2& position);
    // Sends an Up at its latest position for every held pointer (the window
    // lost the focus: nothing stays pressed).
    static void ReleasePointers();
    static void SetKey(Key k, bool down);
    static void SetMouseButton(int button, bool down);
    static void SetMousePosition(const Vec2& p);
    static void AddScroll(float steps);
    static void SetGamepad(bool connected, const Vec2& leftStick);
    // A button press also marks the gamepad connected.
    static void SetPadButton(PadButton b, bool down);
    static void SetFocus(bool focused);
    static void SetScreenSize(const Vec2& size);
    // Forgets all state (tests).
    static void Reset();
};

}  // namespace engine
