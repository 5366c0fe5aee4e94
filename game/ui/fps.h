#pragma once
// The frame-rate display: the frames counted in each second of real time and,
// in detail mode, the current frame's rate and the lowest and highest
// per-frame rate of the last second. Rates are whole frames per second (the
// reciprocal of the frame's game-time duration, truncated); labels show plain
// decimal integers. A frame of zero game time (time scale 0) has no rate: it
// leaves the per-frame label and the low and high values as they were.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace game {

class FPS : public engine::Component {
  public:
    bool showDetail = true;
    engine::Ref<engine::ui::Text> detailsText;      // "low high", once a second
    engine::Ref<engine::ui::Text> everyFrameText;   // this frame's rate
    engine::Ref<engine::ui::Text> everySecondText;  // frames of the last second
    int32_t frames = 0;
    int32_t maxDelta = -1;  // -1: none yet since the last report
    int32_t minDelta = -1;

    // The reporting loop, every `time` seconds of real time while enabled.
    engine::Routine Timer(float time);
    // Switches detail mode and shows or hides the per-frame and low/high labels
    // at once (enabling applies showDetail the same way).
    void SetShowDetail(bool on);

    void OnEnable() override;
    void Update() override;
    void OnDisable() override;
    void Reflect(engine::Reflector& r) override;

  private:
    engine::RoutineHandle timer_;
};

}  // namespace game
