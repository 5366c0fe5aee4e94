#pragma once
// A tutorial trigger volume of the first levels. While the tutorial is not
// finished (SLS TutorDone is not 1) it shows its arrow, and the player's entry
// can slow the game to a tenth for 4 real seconds with the level's tutorial
// text shown (StopTime, at most once per trigger and level) and can finish the
// tutorial (FinishTutor, saved at once). Once the tutorial is finished every
// trigger stays silent; a slow motion already running still runs to its end.
//
// The object needs a trigger collider; the text is GameScript::Instance->UI's
// TutorText (a level without one slows down without the text, with a warning),
// which a trigger may give its own line.

#include <string>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace game {

class TutorTrigger : public engine::Component {
  public:
    // The slow motion's time scale and its length in real seconds.
    static constexpr float kSlowTimeScale = 0.1f;
    static constexpr float kSlowRealSeconds = 4.0f;

    engine::Ref<engine::GameObject>
        Arrow;                         // shown on the first frame while not finished; may be empty
    bool StopTime = false;             // the player's first entry starts DoStopTime
    bool FinishTutor = false;          // the player's entry finishes the tutorial
    engine::RoutineHandle itStopTime;  // DoStopTime once started; never cleared
    // The line this trigger's slow motion shows in the tutorial text (its first
    // Text, on it or below); empty keeps the text as the level authored it.
    std::string text;

    // Shows or hides the arrow by the saved tutorial state (only now).
    void Start() override;
    // The player entering: slow motion and/or the end of the tutorial, unless
    // the tutorial is finished. Other colliders are ignored.
    void OnTriggerEnter(engine::Collider& other) override;

    // Text shown, time scale 0.1, then 4 s of real time (0.25 x the real frame
    // time summed per frame), time scale 1 and the text hidden.
    engine::Routine DoStopTime();

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
