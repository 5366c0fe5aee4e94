/*
 * Shows one model of a set and turns their common holder until stopped.
 */
#include "game/ui/win_reward.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"

namespace game {

void WinReward::Reflect(engine::Reflector& r) {
    r.Field("Models", Models);
    r.Field("Items", Items);
    r.Field("RotateSpeed", RotateSpeed);
}

void WinReward::Init() {
    for (auto& item : Items)
        if (item) item->SetActive(false);
}

void WinReward::Show(int index) {
    if (Models) Models->SetActive(true);
    // An index outside Items matches nothing and leaves every model off.
    for (int i = 0; i < static_cast<int>(Items.size()); ++i)
        if (Items[i]) Items[i]->SetActive(i == index);
    StartRoutine(Rotate());
}

void WinReward::Stop() {
    StopAllRoutines();
    if (Models) Models->SetActive(false);
}

engine::Routine WinReward::Rotate() {
    while (true) {
        // Scaling by the frame time keeps the speed independent of the frame rate: 90 deg/s over a
        // 0.02 s frame turns 1.8 degrees.
        if (Models)
            Models->transform().Rotate({0, engine::Time::deltaTime() * RotateSpeed, 0},
                                       engine::Space::Self);
        co_await engine::NextFrame{};
    }
}

}  // namespace game
