/*
 * These joysticks differ in where the background disc sits and when it shows; pointer and input
 * handling is passed on to Joystick. In the floating kinds a press moves the disc to the finger
 * and shows it, and a lift hides it. The dynamic kind also shifts the disc when the finger pulls
 * past moveThreshold. The OnDesktopSteer pair shows and hides the disc without moving it.
 * VariableJoystick chooses among the same behaviours by testing joystickType in its handlers.
 */
#include "game/ui/joystick_variants.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/ui/rect_transform.h"

namespace game {

// ---- FloatingJoystick ----

void FloatingJoystick::Start() {
    Joystick::Start();
    SetBackgroundActive(false);
}

void FloatingJoystick::PointerDown(engine::ui::PointerEventData& e) {
    // The disc is moved before the base class sees the press, so the press is handled with the
    // disc already in its new place.
    if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(e.position));
    SetBackgroundActive(true);
    Joystick::PointerDown(e);
}

void FloatingJoystick::PointerUp(engine::ui::PointerEventData& e) {
    SetBackgroundActive(false);
    Joystick::PointerUp(e);
}

void FloatingJoystick::OnDesktopSteerBegin() {
    SetBackgroundActive(true);
}
void FloatingJoystick::OnDesktopSteerEnd() {
    SetBackgroundActive(false);
}

// ---- DynamicJoystick ----

void DynamicJoystick::SetMoveThreshold(float value) {
    moveThreshold = std::abs(value);
}

void DynamicJoystick::Start() {
    // Reflect exposes the field directly and so goes round the setter; passing the value through
    // it here turns a stored -1.5 into 1.5 before any input is compared with it.
    SetMoveThreshold(moveThreshold);
    Joystick::Start();
    SetBackgroundActive(false);
}

void DynamicJoystick::PointerDown(engine::ui::PointerEventData& e) {
    if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(e.position));
    SetBackgroundActive(true);
    Joystick::PointerDown(e);
}

void DynamicJoystick::PointerUp(engine::ui::PointerEventData& e) {
    SetBackgroundActive(false);
    Joystick::PointerUp(e);
}

void DynamicJoystick::HandleInput(float magnitude, engine::Vec2 normalised, engine::Vec2 radius,
                                  engine::Camera* cam) {
    if (magnitude > moveThreshold && background) {
        // Only the part of the pull beyond the threshold moves the disc. With magnitude 1.5,
        // threshold 1, direction (1, 0) and radius 130, the shift is 0.5 * 130 = 65 units to the
        // right.
        const engine::Vec2 difference = normalised * (magnitude - moveThreshold) * radius;
        background->SetAnchoredPosition(background->anchoredPosition() + difference);
    }
    // The base class gets the full magnitude, not the remainder used for the shift.
    Joystick::HandleInput(magnitude, normalised, radius, cam);
}

void DynamicJoystick::OnDesktopSteerBegin() {
    SetBackgroundActive(true);
}
void DynamicJoystick::OnDesktopSteerEnd() {
    SetBackgroundActive(false);
}

void DynamicJoystick::Reflect(engine::Reflector& r) {
    Joystick::Reflect(r);
    r.Field("moveThreshold", moveThreshold);
}

// ---- VariableJoystick ----

void VariableJoystick::SetMoveThreshold(float value) {
    moveThreshold = std::abs(value);
}

void VariableJoystick::SetMode(game::JoystickType type) {
    joystickType = type;
    if (type == game::JoystickType::Fixed) {
        if (background) background->SetAnchoredPosition(fixedPosition);
        SetBackgroundActive(true);
    } else {
        SetBackgroundActive(false);
    }
}

void VariableJoystick::Start() {
    Joystick::Start();
    // The laid-out position must be stored before SetMode runs: in Fixed mode SetMode writes
    // fixedPosition back to the disc, which would otherwise jump to the default (0, 0).
    if (background) fixedPosition = background->anchoredPosition();
    SetMode(joystickType);
}

void VariableJoystick::PointerDown(engine::ui::PointerEventData& e) {
    if (joystickType != game::JoystickType::Fixed) {
        if (background) background->SetAnchoredPosition(ScreenPointToAnchoredPosition(e.position));
        SetBackgroundActive(true);
    }
    Joystick::PointerDown(e);
}

void VariableJoystick::PointerUp(engine::ui::PointerEventData& e) {
    if (joystickType != game::JoystickType::Fixed) SetBackgroundActive(false);
    Joystick::PointerUp(e);
}

void VariableJoystick::HandleInput(float magnitude, engine::Vec2 normalised, engine::Vec2 radius,
                                   engine::Camera* cam) {
    // Floating mode fails this test on purpose of its type: the finger may pull past the threshold
    // and the disc stays where the press put it.
    if (joystickType == game::JoystickType::Dynamic && magnitude > moveThreshold && background) {
        const engine::Vec2 difference = normalised * (magnitude - moveThreshold) * radius;
        background->SetAnchoredPosition(background->anchoredPosition() + difference);
    }
    Joystick::HandleInput(magnitude, normalised, radius, cam);
}

void VariableJoystick::OnDesktopSteerBegin() {
    if (joystickType != game::JoystickType::Fixed) SetBackgroundActive(true);
}

void VariableJoystick::OnDesktopSteerEnd() {
    if (joystickType != game::JoystickType::Fixed) SetBackgroundActive(false);
}

void VariableJoystick::Reflect(engine::Reflector& r) {
    Joystick::Reflect(r);
    r.Field("moveThreshold", moveThreshold);
    r.Field("joystickType", joystickType);
}

}  // namespace game
