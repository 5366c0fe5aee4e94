#pragma once
// The hold-to-move hint of the shell's interface: a hand that drags across the
// joystick area. StartTutor (the start overlay's play button) shows it; it goes
// 0.5 s after the player first steers and comes back once the player has stood
// still for more than TimeStand seconds. It is started once per run: DoShow is
// never cleared, so later levels' play buttons leave it hidden.
//
// It lives with the shell and outlives levels: its routine ends (the hint
// keeping its visibility) once the level controller is not playing, or the
// controller or the joystick it reads is gone (the hub, a level switch).

#include "engine/anim/legacy_animation.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class HoldToMove : public engine::Component {
  public:
    static constexpr float kFirstWait = 1.0f;  // [Units: s] before the hint watches input
    static constexpr float kHideDelay = 0.5f;  // [Units: s] from seeing a steer to hiding

    engine::Ref<engine::GameObject> Container;      // the hint element; authored
    engine::Ref<engine::LegacyAnimation> handAnim;  // the hand's clip player; authored
    float TimeStand = 5;           // [Units: s] standing still before the hint returns
    engine::RoutineHandle DoShow;  // ItShow once started; never cleared

    // Shows the hint and starts ItShow, unless DoShow is set.
    void StartTutor();
    // Stops ItShow and hides the hint, if it was ever started.
    void EndTutor();
    // Shows Container and plays handAnim (each when set).
    void ShowTutor();
    // Hides Container.
    void HideTutor();
    // The watcher (see the header comment).
    engine::Routine ItShow();

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
