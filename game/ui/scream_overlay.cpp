#include "game/ui/scream_overlay.h"

#include "engine/core/reflect.h"
#include "game/characters/monster_room.h"

namespace game {

void ScreamUI::ShowScream(MonsterType type) {
    if (isShow) return;
    engine::GameObject* frame = container.Get();
    if (!frame) {
        engine::Log::Warning("ScreamUI '{}' has no container to show", name());
        return;
    }
    isShow = true;
    frame->SetActive(true);
    engine::Ref<ScreamUI> self(this);
    tween_ = engine::tween::Scale(frame->transform(), engine::Vec3(1), kPopSeconds)
                 .OnComplete([self, type] {
                     ScreamUI* ui = self.Get();
                     if (!ui) return;
                     // The close-up starts only once the frame is up, so the
                     // scream is seen from its beginning.
                     if (MonsterRoom* room = MonsterRoom::OfLevel()) room->ShowMonsterModel(type);
                     engine::GameObject* f = ui->container.Get();
                     if (!f) return;
                     ui->tween_ =
                         engine::tween::PunchRotation(f->transform(), engine::Vec3(kShakeDegrees),
                                                      kShakeSeconds, kShakeVibrato, 1.0f)
                             .OnComplete([self] {
                                 if (ScreamUI* u = self.Get()) u->HideScream();
                             });
                 });
}

void ScreamUI::HideScream() {
    engine::GameObject* frame = container.Get();
    if (!frame) {
        isShow = false;
        return;
    }
    engine::Ref<ScreamUI> self(this);
    tween_ = engine::tween::Scale(frame->transform(), engine::Vec3(0), kShrinkSeconds)
                 .OnComplete([self] {
                     ScreamUI* ui = self.Get();
                     if (!ui) return;
                     ui->isShow = false;
                     if (engine::GameObject* f = ui->container.Get()) f->SetActive(false);
                 });
}

void ScreamUI::Reflect(engine::Reflector& r) {
    r.Field("container", container);
    r.Field("isShow", isShow);
}

}  // namespace game
