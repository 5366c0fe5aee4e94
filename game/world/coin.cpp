/*
 * Turns the player's first touch of a coin into a sound and a flight to the display's icon. The
 * coin is counted by the callback handed to FlyToIcon, not by the trigger.
 */
#include "game/world/coin.h"

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/audio/sound_manager.h"
#include "game/world/figure_roles.h"
#include "game/world/level_ui.h"
#include "game/world/pickup_flight.h"

namespace game {

engine::Routine Coin::PickUp() {
    return FlyToIcon(
        *this, coinModel, rotate, [this] { return GetUIGoldPos(); }, [] { RaiseCoinCounted(); });
}

engine::Vec3 Coin::GetUIGoldPos() const {
    return IconTarget(&LevelUI::GetCoinPos, coinModel.Get(), transform());
}

void Coin::Reflect(engine::Reflector& r) {
    r.Field("coinModel", coinModel);
    r.Field("isPick", isPick);
}

void Coin::OnTriggerEnter(engine::Collider& other) {
    if (isPick || !other.gameObject()->GetComponent<PlayerRole>()) return;
    // Set before the flight starts, so a further entry during it returns above.
    isPick = true;
    SoundManager::RaisePlayOnce(SoundType::Coin);
    StartRoutine(PickUp());
}

}  // namespace game
