#pragma once
// The four joysticks: Fixed (the base stays where it was laid out), Floating
// (the base appears where the finger lands and hides when it lifts), Dynamic
// (floating, and the base is dragged along once the finger pulls beyond
// moveThreshold radii) and Variable (switchable among the three at run time).

#include "game/ui/joystick.h"

namespace game {

class FixedJoystick : public Joystick {};

class FloatingJoystick : public Joystick {
  public:
    void Start() override;
    void PointerDown(engine::ui::PointerEventData& e) override;
    void PointerUp(engine::ui::PointerEventData& e) override;

  protected:
    void OnDesktopSteerBegin() override;
    void OnDesktopSteerEnd() override;
};

class DynamicJoystick : public Joystick {
  public:
    // Writing stores the absolute value. [Units: base radii]
    float MoveThreshold() const { return moveThreshold; }
    void SetMoveThreshold(float value);

    void Start() override;
    void PointerDown(engine::ui::PointerEventData& e) override;
    void HandleInput(float magnitude, engine::Vec2 normalised, engine::Vec2 radius,
                     engine::Camera* cam) override;
    void PointerUp(engine::ui::PointerEventData& e) override;
    void Reflect(engine::Reflector& r) override;

  protected:
    void OnDesktopSteerBegin() override;
    void OnDesktopSteerEnd() override;

  private:
    float moveThreshold = 1;
};

class VariableJoystick : public Joystick {
  public:
    float MoveThreshold() const { return moveThreshold; }
    void SetMoveThreshold(float value);
    game::JoystickType joystickMode() const { return joystickType; }
    // Fixed: the base returns to its laid-out position and shows; Floating and
    // Dynamic: it hides until the next touch.
    void SetMode(game::JoystickType type);

    void Start() override;
    void PointerDown(engine::ui::PointerEventData& e) override;
    void HandleInput(float magnitude, engine::Vec2 normalised, engine::Vec2 radius,
                     engine::Camera* cam) override;
    void PointerUp(engine::ui::PointerEventData& e) override;
    void Reflect(engine::Reflector& r) override;

  protected:
    void OnDesktopSteerBegin() override;
    void OnDesktopSteerEnd() override;

  private:
    float moveThreshold = 1;
    game::JoystickType joystickType = game::JoystickType::Fixed;
    engine::Vec2 fixedPosition{0, 0};
};

}  // namespace game
