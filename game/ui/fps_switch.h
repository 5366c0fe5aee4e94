#pragma once
// The frame-rate display's key: the display (an FPS on an object of its own)
// starts hidden unless ShowAtStart asked otherwise; each press of F3 steps it
// on: hidden -> frames per second -> with the detail mode -> hidden. The switch
// sits on an object that stays active, so it hears the key while the display
// is hidden.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class FPS;

class FPSSwitch : public engine::Component {
  public:
    engine::Ref<FPS> display;  // authored; its object is shown and hidden

    // Whether the display shows (as authored, the shell's without detail) from
    // the moment a switch wakes; false by default. Set by the command line (--fps).
    static void ShowAtStart(bool on);
    static bool ShownAtStart();

    // The next step of the cycle, as a press of F3.
    void Step();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
};

}  // namespace game
