/*
 * Runs a tutorial spot: Start sets the arrow from the saved flag, and the player's entry may start
 * the slow motion and set that flag. All triggers share the flag through the save data, so
 * finishing at one spot silences later entries at the others.
 */
#include "game/world/tutor_trigger.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/ui/text.h"
#include "game/save/sdata.h"
#include "game/world/figure_roles.h"
#include "game/world/game_script.h"
#include "game/world/level_ui.h"

namespace game {

namespace {
bool TutorialFinished() {
    return SLS::Data().TutorDone.Value() == 1;
}

// The level's tutorial text, or nullptr (with a warning) when the level has none.
engine::GameObject* TutorText() {
    GameScript* level = GameScript::Instance.Get();
    LevelUI* ui = level ? level->UI.Get() : nullptr;
    engine::GameObject* text = ui ? ui->TutorTextObject() : nullptr;
    if (!text) engine::Log::Warning("The level has no tutorial text to show");
    return text;
}
}  // namespace

void TutorTrigger::Reflect(engine::Reflector& r) {
    r.Field("Arrow", Arrow);
    r.Field("StopTime", StopTime);
    r.Field("FinishTutor", FinishTutor);
    r.Field("text", text);
}

void TutorTrigger::Start() {
    if (Arrow) Arrow->SetActive(!TutorialFinished());
}

void TutorTrigger::OnTriggerEnter(engine::Collider& other) {
    if (TutorialFinished()) return;
    engine::GameObject* body = other.gameObject();
    if (!body || !body->GetComponent<PlayerRole>()) return;
    // The handle stays set, so coming back during or after the slow motion does not start it
    // again.
    if (!itStopTime && StopTime) itStopTime = StartRoutine(DoStopTime());
    if (FinishTutor) SLS::Data().TutorDone.SetValue(1);
    // The last spot's arrow has shown the way; left up, it would stand over the exit at the win.
    if (FinishTutor && Arrow) Arrow->SetActive(false);
}

engine::Routine TutorTrigger::DoStopTime() {
    // Held as a Ref because the routine waits for seconds, in which the object may be destroyed;
    // it is tested again before hiding.
    engine::Ref<engine::GameObject> shown = TutorText();
    if (shown && !text.empty()) {
        if (auto* label = shown->GetComponentInChildren<engine::ui::Text>(true))
            label->SetText(text);
    }
    if (shown) shown->SetActive(true);
    engine::Time::SetTimeScale(kSlowTimeScale);
    float counter = 0;
    // This wait comes before the loop so that the frame that started the slow motion is not
    // counted.
    co_await engine::NextFrame{};
    for (;;) {
        // Real time, since scaled time runs at a tenth here and would stretch 4 s to 40. A real
        // frame of 0.02 s adds 0.005, so about 200 frames reach 1.
        counter += engine::Time::unscaledDeltaTime() / kSlowRealSeconds;
        if (counter >= 1) break;
        co_await engine::NextFrame{};
    }
    engine::Time::SetTimeScale(1);
    if (shown) shown->SetActive(false);
}

}  // namespace game
