#pragma once
// The on-screen joystick: a round base (background) with a knob (handle) that
// follows the finger. The finger's offset from the base's centre, in base
// radii, becomes an input vector of length at most 1, with a dead zone, an
// optional restriction to one axis and optional snapping of each axis to -1,
// 0 or 1 when read. The game reads the most recently constructed joystick
// through Joystick::Instance; it is the player's InputReader. It carries out
// the level controller's steps that are its own: shown on the level's first
// frame, disabled and hidden at its end.
//
// Desktop players steer with the arrow keys / WASD or a gamepad's left stick
// while no finger or mouse holds the joystick: the keys feed the same drag
// step a finger would, from a point that far from the base's centre (full
// strength for keys, the stick's deflection for the pad). Starting and
// stopping that steering raises OnUseStart and OnUseEnd as a touch does.
// Keys and stick steer only where a finger could: while a pointer at the
// joystick's touch area would reach it (ReachableByPointer), not through a
// start screen, end screen, menu or pause panel lying over it.
//
// One pointer steers it: the first finger (or the mouse) down on its touch area
// holds it until that pointer lifts, wherever it goes meanwhile; other fingers
// landing on the area change nothing, and lifting them neither ends the use
// nor clears the input. So one finger steers while another presses buttons.
//
// The joystick sits on an interface element inside a canvas (its own
// rectangle is the touch area, which needs a Graphic to catch the pointer);
// `background` is the base's rectangle and `handle` the knob's, a child of the
// base.

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/ui/event_system.h"
#include "game/characters/input_reader.h"

namespace engine {
class Camera;
}  // namespace engine
namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace game {

enum class AxisOptions { Both = 0, Horizontal = 1, Vertical = 2 };
constexpr auto EnumNamesOf(AxisOptions) {
    using enum AxisOptions;
    return engine::EnumNames<AxisOptions>(
        "AxisOptions", {{Both, "Both"}, {Horizontal, "Horizontal"}, {Vertical, "Vertical"}});
}
using engine::ToString;

enum class JoystickType { Fixed = 0, Floating = 1, Dynamic = 2 };
constexpr auto EnumNamesOf(JoystickType) {
    using enum JoystickType;
    return engine::EnumNames<JoystickType>(
        "JoystickType", {{Fixed, "Fixed"}, {Floating, "Floating"}, {Dynamic, "Dynamic"}});
}

class Joystick : public engine::Component,
                 public InputReader,
                 public engine::ui::IPointerDownHandler,
                 public engine::ui::IDragHandler,
                 public engine::ui::IPointerUpHandler {
  public:
    Joystick();  // becomes Instance

    // A finger went down on the joystick (listeners bound by the interface).
    engine::Event<> OnUseStart;
    // The finger was lifted (not raised when the component is disabled).
    engine::Event<> OnUseEnd;

    // The most recently constructed joystick; empty once it is destroyed.
    static engine::Ref<Joystick> Instance;

    // ---- what the game reads ----
    float Horizontal() const;  // input.x, snapped when snapX
    float Vertical() const;    // input.y, snapped when snapY
    engine::Vec2 Direction() const override;
    // (Horizontal, 0, Vertical): the ground-plane direction to move along.
    engine::Vec3 Direction3D() const override;
    // Disables the component: no more input is read.
    void StopReading() override;

    // ---- settings; writing HandleRange or DeadZone stores the absolute value ----
    float HandleRange() const { return handleRange; }  // [Units: base radii]
    void SetHandleRange(float value);
    float DeadZone() const { return deadZone; }  // [Range: input length]
    void SetDeadZone(float value);
    game::AxisOptions AxisOptions() const { return axisOptions; }
    void SetAxisOptions(game::AxisOptions value) { axisOptions = value; }
    bool SnapX() const { return snapX; }
    void SetSnapX(bool value) { snapX = value; }
    bool SnapY() const { return snapY; }
    void SetSnapY(bool value) { snapY = value; }

    // The interface's pointer hit test at the touch area finds the joystick
    // (not an overlay drawn over it).
    bool ReachableByPointer() const;

    // The raw input, length at most 1 once processed (never snapped).
    engine::Vec2 RawInput() const { return input; }
    // The id of the pointer steering it, or -1 while none does.
    int steeringPointer() const { return pointerId_; }

    // Authored: the base and the knob (a child of the base).
    engine::Ref<engine::ui::RectTransform> background;
    engine::Ref<engine::ui::RectTransform> handle;

    // The interface's pointer events: each passes on to the steps below for
    // the steering pointer only (a down takes the joystick when no pointer
    // steers it).
    void OnPointerDown(engine::ui::PointerEventData& e) final;
    void OnDrag(engine::ui::PointerEventData& e) final;
    void OnPointerUp(engine::ui::PointerEventData& e) final;

    // ---- lifecycle and the steering pointer's steps, in the variants' override order ----
    void Start() override;
    virtual void PointerDown(engine::ui::PointerEventData& e);
    virtual void Drag(engine::ui::PointerEventData& e);
    // Turns the raw input into the final one (dead zone, normalisation).
    virtual void HandleInput(float magnitude, engine::Vec2 normalised, engine::Vec2 radius,
                             engine::Camera* cam);
    virtual void PointerUp(engine::ui::PointerEventData& e);

    void Update() override;
    void OnDisable() override;
    void Reflect(engine::Reflector& r) override;

  protected:
    void FormatInput();
    float SnapFloat(float value, game::AxisOptions snapAxis) const;
    void ClearInput();
    // An anchored position for the base that puts its centre under the point.
    engine::Vec2 ScreenPointToAnchoredPosition(engine::Vec2 screenPosition);
    // Shows or hides the base.
    void SetBackgroundActive(bool on);

    // Desktop steering starts and stops; variants that hide the base show it.
    virtual void OnDesktopSteerBegin() {}
    virtual void OnDesktopSteerEnd() {}

    float handleRange = 1;
    float deadZone = 0;
    game::AxisOptions axisOptions = game::AxisOptions::Both;
    bool snapX = false;
    bool snapY = false;
    engine::Ref<engine::ui::RectTransform> baseRect;  // found on the first frame
    engine::Ref<engine::ui::Canvas> canvas;           // found on the first frame
    engine::Ref<engine::Camera> cam;                  // set on every drag
    engine::Vec2 input{0, 0};

  private:
    // The drag step for a screen position (a finger's, or the keys' point).
    void DragTo(engine::Vec2 screenPosition);
    // Keys or stick as a vector of length at most 1; zero when idle.
    static engine::Vec2 DesktopDirection();

    int pointerId_ = -1;  // the pointer steering it
    bool desktopSteering_ = false;
};

}  // namespace game
