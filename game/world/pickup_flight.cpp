#include "game/world/pickup_flight.h"

#include "engine/anim/legacy_animation.h"
#include "engine/core/time.h"
#include "game/fog/fog_hide_component.h"
#include "game/world/game_script.h"
#include "game/world/level_camera.h"
#include "game/world/level_ui.h"

namespace game {

engine::Routine FlyToIcon(engine::Component& owner, engine::Ref<engine::GameObject> model,
                          engine::Tween& rotate, std::function<engine::Vec3()> target,
                          std::function<void()> arrive) {
    engine::Ref<engine::GameObject> self(owner.gameObject());
    engine::GameObject* m = model.Get();
    if (!m) {
        // Nothing to fly: the pick-up still counts after the same time.
        co_await engine::WaitForSeconds{kPickUpFlightTime};
        if (arrive) arrive();
        if (self) engine::Destroy(self.Get());
        co_return;
    }
    if (auto* clip = m->GetComponent<engine::LegacyAnimation>()) clip->SetEnabled(false);
    // The fog no longer hides the model: a pick-up touched in the dark (the
    // last check a second old) flies shown. The copy is made before the
    // destruction takes effect, so it loses its own copy of the component too.
    if (auto* hide = m->GetComponent<FogHideComponent>()) {
        hide->Reveal();
        engine::Destroy(hide);
    }
    // The copy lives under the pick-up's object, so it leaves with the level.
    engine::Ref<engine::GameObject> copy(
        engine::Instantiate(*m, m->transform().position(), m->transform().rotation(), self.Get()));
    if (auto* hide = copy->GetComponent<FogHideComponent>()) engine::Destroy(hide);
    m->SetActive(false);
    rotate = engine::tween::Rotate(copy->transform(), {1, 0, 0}, 0.3f)
                 .SetEase(engine::Ease::Linear)
                 .SetLoops(15, engine::LoopType::Incremental);
    float t = 0;
    while (true) {
        if (engine::GameObject* c = copy.Get()) {
            const engine::Vec3 cur = c->transform().position();
            c->transform().SetPosition(cur + (target() - cur) * engine::math::Clamp01(t));
        }
        co_await engine::NextFrame{};
        t += engine::Time::deltaTime();
        if (t >= kPickUpFlightTime) break;
    }
    rotate.Kill();
    if (arrive) arrive();
    if (copy) engine::Destroy(copy.Get());
    if (self) engine::Destroy(self.Get());
}

LevelUI* LevelDisplay() {
    GameScript* level = GameScript::Instance.Get();
    return level ? level->UI.Get() : nullptr;
}

void RaiseCoinCounted() {
    if (GameScript::OnCoinCounted.HasSubscribers()) GameScript::OnCoinCounted.Invoke();
}

void RaiseKeyTaken() {
    if (GameScript::OnKeyTaken.HasSubscribers()) GameScript::OnKeyTaken.Invoke();
}

engine::Vec3 IconTarget(bool (LevelUI::*icon)(engine::Vec2&) const, const engine::GameObject* model,
                        const engine::Transform& pickup) {
    engine::Vec3 p;
    engine::Vec2 screen;
    if (LevelUI* display = LevelDisplay();
        display && (display->*icon)(screen) && IconWorldPoint(screen, p))
        return p;
    return model ? model->transform().position() : pickup.position();
}

}  // namespace game
