#include "game/characters/monster_room.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "game/camera/game_camera.h"
#include "game/characters/stickmen.h"
#include "game/world/game_script.h"

namespace game {

void MModel::Reflect(engine::Reflector& r) {
    r.Field("Type", Type);
}

namespace {
Stickmen* RigOf(const MModel& model) {
    return model.gameObject()->GetComponent<Stickmen>();
}
}  // namespace

MonsterRoom* MonsterRoom::OfLevel() {
    GameScript* level = GameScript::Instance.Get();
    engine::GameObject* stage = level ? level->monsterRoom.Get() : nullptr;
    return stage ? stage->GetComponent<MonsterRoom>() : nullptr;
}

void MonsterRoom::ShowMonsterModel(MonsterType type) {
    HideAllMonster();
    GameCamera* cam = monsterCamera.Get();
    if (cam) cam->gameObject()->SetActive(true);
    Stickmen* shown = nullptr;
    for (const auto& ref : models) {
        MModel* model = ref.Get();
        if (!model || model->Type != type) continue;
        model->gameObject()->SetActive(true);
        if (Stickmen* rig = RigOf(*model)) {
            rig->SetState(StickmanState::Scream);
            shown = rig;
        }
    }
    if (!shown) {
        engine::Log::Warning("MonsterRoom '{}' has no model of kind {}", name(), ToString(type));
        return;
    }
    if (cam) cam->ShowMonsterInRoom(shown->HeadPoint.Get(), kCloseUpSeconds);
}

void MonsterRoom::HideAllMonster() {
    GameCamera* cam = monsterCamera.Get();
    for (const auto& ref : models) {
        if (MModel* model = ref.Get()) {
            // Idle while still active, so the next scream of this kind starts
            // its clip from the beginning.
            if (Stickmen* rig = RigOf(*model)) rig->SetState(StickmanState::Idle);
            model->gameObject()->SetActive(false);
        }
        if (cam) {
            cam->gameObject()->SetActive(false);
            // Its close-up routine stops with the object; so does the cut-away
            // it stood for, or the next close-up would be refused.
            cam->showOtherTarget = false;
        }
    }
}

void MonsterRoom::Awake() {
    GameCamera* cam = monsterCamera.Get();
    engine::Camera* view = cam ? cam->Camera() : nullptr;
    if (!view) {
        engine::Log::Warning("MonsterRoom '{}' has no camera; the scream overlay stays blank",
                             name());
        return;
    }
    if (view->targetTexture()) return;
    // The GPU side is made when the camera first draws; headless runs never need it.
    view->SetTargetTexture(engine::RenderTexture::Make(
        {.width = kTextureSize, .height = kTextureSize, .depthBits = 24}));
}

void MonsterRoom::Reflect(engine::Reflector& r) {
    r.Field("models", models);
    r.Field("monsterCamera", monsterCamera);
}

}  // namespace game
