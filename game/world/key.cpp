#include "game/world/key.h"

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

engine::Event<> Key::OnPickUpKey;

namespace {
OtherItemsUI* Display() {
    GameScript* level = GameScript::Instance.Get();
    GameUI* ui = level ? level->UI.Get() : nullptr;
    return ui ? ui->otherItemsUI.Get() : nullptr;
}
}  // namespace

engine::Routine Key::PickUp() {
    SoundManager::RaisePlayOnce(SoundType::Pick_Key);
    return FlyToIcon(
        *this, keyModel, rotate, [this] { return GetUIGoldPos(); },
        [] {
            if (OtherItemsUI* display = Display()) display->SetAvalibeKey(true);
        });
}

engine::Vec3 Key::GetUIGoldPos() const {
    engine::Vec3 p;
    if (OtherItemsUI* display = Display(); display && IconWorldPoint(display->GetKeyPos(), p))
        return p;
    const engine::GameObject* model = keyModel.Get();
    return model ? model->transform().position() : transform().position();
}

void Key::Reflect(engine::Reflector& r) {
    r.Field("keyModel", keyModel);
}

void Key::OnTriggerEnter(engine::Collider& other) {
    Player* player = other.gameObject()->GetComponent<Player>();
    if (!player) return;
    player->isHaveKey = true;
    if (OnPickUpKey.HasSubscribers()) OnPickUpKey.Invoke();
    StartRoutine(PickUp());
}

}  // namespace game
