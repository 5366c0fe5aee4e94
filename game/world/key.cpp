/*
 * Turns the player's touch into a pick-up: the trigger marks the player, tells the subscribers,
 * then starts the flight, whose arrival raises the taken event. The flight asks for its target
 * anew each frame, so it follows a moving camera.
 */
#include "game/world/key.h"

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/audio/sound_manager.h"
#include "game/world/figure_roles.h"
#include "game/world/level_ui.h"
#include "game/world/pickup_flight.h"

namespace game {

engine::Event<> Key::OnPickUpKey;

engine::Routine Key::PickUp() {
    SoundManager::RaisePlayOnce(SoundType::Pick_Key);
    return FlyToIcon(
        *this, keyModel, rotate, [this] { return GetUIGoldPos(); }, [] { RaiseKeyTaken(); });
}

engine::Vec3 Key::GetUIGoldPos() const {
    return IconTarget(&LevelUI::GetKeyPos, keyModel.Get(), transform());
}

void Key::Reflect(engine::Reflector& r) {
    r.Field("keyModel", keyModel);
}

void Key::OnTriggerEnter(engine::Collider& other) {
    PlayerRole* player = other.gameObject()->GetComponent<PlayerRole>();
    if (!player) return;
    player->TakeKey();
    // Comes after TakeKey, so subscribers run when the player already has the key.
    if (OnPickUpKey.HasSubscribers()) OnPickUpKey.Invoke();
    StartRoutine(PickUp());
}

}  // namespace game
