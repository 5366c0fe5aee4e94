/*
 * Counts frames in Update and reports them from a routine that wakes in real time. The two share
 * frames, minDelta and maxDelta: Update gathers, Timer prints and resets. The routine starts on
 * enable and is stopped on disable.
 */
#include "game/ui/fps.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"

namespace game {

namespace {
void Show(const engine::Ref<engine::ui::Text>& label, bool on) {
    if (label) label->gameObject()->SetActive(on);
}
}  // namespace

engine::Routine FPS::Timer(float time) {
    for (;;) {
        if (!isActiveAndEnabled()) co_return;
        // The count is printed undivided, so it reads as frames per second because OnEnable passes
        // 1.
        co_await engine::WaitForRealSeconds{time};
        if (everySecondText) everySecondText->SetText(std::to_string(frames));
        frames = 0;
        if (showDetail) {
            if (detailsText)
                detailsText->SetText(std::to_string(minDelta) + " " + std::to_string(maxDelta));
            minDelta = -1;
            maxDelta = -1;
        }
    }
}

void FPS::OnEnable() {
    timer_ = StartRoutine(Timer(1));
    Show(everyFrameText, showDetail);
    Show(detailsText, showDetail);
}

void FPS::SetShowDetail(bool on) {
    showDetail = on;
    Show(everyFrameText, on);
    Show(detailsText, on);
}

void FPS::Update() {
    ++frames;
    if (!showDetail) return;
    const float dt = engine::Time::deltaTime();
    // Written as a negation so that a NaN is rejected along with zero and negative times.
    if (!(dt > 0)) return;
    // Single precision on purpose: 1/60 s held as a float reads 59, as on the device.
    const float rate = 1.0f / dt;
    // As a float the integer maximum rounds up to 2^31, so >= catches every rate too large for the
    // cast, which would be undefined.
    const int32_t r = rate >= static_cast<float>(std::numeric_limits<int32_t>::max())
                          ? std::numeric_limits<int32_t>::max()
                          : static_cast<int32_t>(rate);
    // The first rate sets both ends, so a later one can pass only one of them: 59, 61, 58 ends as
    // low 58, high 61.
    if (minDelta == -1) {
        minDelta = r;
        maxDelta = r;
    } else if (r < minDelta) {
        minDelta = r;
    } else if (r > maxDelta) {
        maxDelta = r;
    }
    if (everyFrameText) everyFrameText->SetText(std::to_string(r));
}

void FPS::OnDisable() {
    // The loop would end by itself at its next check; stopping it now keeps a
    // quick re-enable from running two loops.
    StopRoutine(timer_);
}

void FPS::Reflect(engine::Reflector& r) {
    r.Field("showDetail", showDetail);
    r.Field("detailsText", detailsText);
    r.Field("everyFrameText", everyFrameText);
    r.Field("everySecondText", everySecondText);
    r.Field("frames", frames);
    r.Field("maxDelta", maxDelta);
    r.Field("minDelta", minDelta);
}

}  // namespace game
