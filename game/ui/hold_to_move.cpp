#include "game/ui/hold_to_move.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "game/ui/joystick.h"
#include "game/world/game_script.h"

namespace game {

namespace {
// The hint watches a level: without a playing controller or a joystick to
// read (the hub, a level being switched) there is nothing to watch.
bool LevelPlaying() {
    GameScript* level = GameScript::Instance.Get();
    return level && level->IsPlaying && Joystick::Instance;
}
}  // namespace

void HoldToMove::StartTutor() {
    if (DoShow) return;
    ShowTutor();
    DoShow = StartRoutine(ItShow());
}

void HoldToMove::EndTutor() {
    if (!DoShow) return;
    // StopRoutine clears the handle it is given; DoShow itself stays set so the
    // hint never starts again in this run.
    engine::RoutineHandle running = DoShow;
    StopRoutine(running);
    HideTutor();
}

void HoldToMove::ShowTutor() {
    if (engine::GameObject* c = Container.Get()) c->SetActive(true);
    if (engine::LegacyAnimation* anim = handAnim.Get())
        if (!anim->isPlaying()) anim->Play();
}

void HoldToMove::HideTutor() {
    if (engine::GameObject* c = Container.Get()) c->SetActive(false);
}

engine::Routine HoldToMove::ItShow() {
    co_await engine::WaitForSeconds{kFirstWait};
    float idle = 0;
    for (;;) {
        if (!LevelPlaying()) co_return;
        const engine::Vec2 d = Joystick::Instance->Direction();
        if (glm::dot(d, d) >= 1e-10f) {
            idle = 0;
            co_await engine::WaitForSeconds{kHideDelay};
            HideTutor();
        }
        if (idle > TimeStand)
            ShowTutor();
        else
            idle += engine::Time::deltaTime();
        co_await engine::NextFrame{};
    }
}

void HoldToMove::Reflect(engine::Reflector& r) {
    r.Field("Container", Container);
    r.Field("handAnim", handAnim);
    r.Field("TimeStand", TimeStand);
}

}  // namespace game
