#include "game/world/coin.h"

#include "engine/core/reflect.h"
#include "engine/physics/collider.h"
#include "game/audio/sound_manager.h"
#include "game/characters/player.h"
#include "game/ui/game_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/world/game_script.h"
#include "game/world/level_camera.h"
#include "game/world/pickup_flight.h"

namespace game {

namespace {
OtherItemsUI* Display() {
    GameScript* level = GameScript::Instance.Get();
    GameUI* ui = level ? level->UI.Get() : nullptr;
    return ui ? ui->otherItemsUI.Get() : nullptr;
}
}  // namespace

engine::Routine Coin::PickUp() {
    return FlyToIcon(
        *this, coinModel, rotate, [this] { return GetUIGoldPos(); },
        [] {
            if (OtherItemsUI* display = Display()) display->AddObtainCoin(1);
        });
}

engine::Vec3 Coin::GetUIGoldPos() const {
    engine::Vec3 p;
    if (OtherItemsUI* display = Display(); display && IconWorldPoint(display->GetCoinPos(), p))
        return p;
    const engine::GameObject* model = coinModel.Get();
    return model ? model->transform().position() : transform().position();
}

void Coin::Reflect(engine::Reflector& r) {
    r.Field("coinModel", coinModel);
    r.Field("isPick", isPick);
}

void Coin::OnTriggerEnter(engine::Collider& other) {
    if (isPick || !other.gameObject()->GetComponent<Player>()) return;
    isPick = true;
    SoundManager::RaisePlayOnce(SoundType::Coin);
    StartRoutine(PickUp());
}

}  // namespace game
