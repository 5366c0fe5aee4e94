#include "game/shell/main_ui.h"

#include "engine/core/reflect.h"
#include "game/save/save_action.h"
#include "game/shell/main_script.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_ui.h"
#include "game/ui/pause_ui.h"
#include "game/world/game_script.h"

namespace game {

namespace {
// The shell's screens, whether its interface root names them by object or by
// component.
template <class T>
T* Screen(const engine::Ref<engine::GameObject>& object) {
    return object ? object->GetComponent<T>() : nullptr;
}
template <class T>
T* Screen(const engine::Ref<T>& component) {
    return component.Get();
}

MainUI* ShellUI() {
    MainScript* shell = MainScript::Instance.Get();
    return shell ? shell->UI.Get() : nullptr;
}

void OnLevelStep(LevelStep step, const LevelInfo& info) {
    MainUI* ui = ShellUI();
    if (!ui) return;
    switch (step) {
        case LevelStep::LevelShown:
            if (GamePanelUI* panel = Screen<GamePanelUI>(ui->gamePanelUI))
                panel->SetSetLevelText(info.level);
            return;
        case LevelStep::HintEnded:
            if (HoldToMove* hint = ui->holdToMove.Get()) hint->EndTutor();
            return;
        case LevelStep::ScreenShown:
            // A level left from the pause screen ends under the fade unseen.
            if (PauseUI::Leaving()) return;
            if (info.win) {
                // The reward, the level and its counters are one saved action from here
                // until the level is left; a level asked for by name becomes the saved one.
                SaveAction::Begin();
                SceneLoader::KeepPlayedLevel();
                if (WinUI* screen = Screen<WinUI>(ui->winUI)) screen->Show();
            } else if (LoseUI* screen = Screen<LoseUI>(ui->loseUI)) {
                screen->Show();
            }
            return;
        case LevelStep::StarsGiven:
            if (PauseUI::Leaving()) return;
            if (WinUI* screen = Screen<WinUI>(ui->winUI)) screen->GiveStars(info.stars);
            return;
        default:
            return;
    }
}

// The hint shows a player who has not moved yet how to steer.
void OnTapToPlay() {
    MainUI* ui = ShellUI();
    if (HoldToMove* hint = ui ? ui->holdToMove.Get() : nullptr) hint->StartTutor();
}
}  // namespace

MainUI::MainUI() {
    // Free functions subscribe by identity: once for every root made.
    GameScript::OnLevelStep.Remove(&OnLevelStep);
    GameScript::OnLevelStep.Add(&OnLevelStep);
    GameUI::OnTapToPlay.Remove(&OnTapToPlay);
    GameUI::OnTapToPlay.Add(&OnTapToPlay);
}

void MainUI::Reflect(engine::Reflector& r) {
    r.Field("winUI", winUI);
    r.Field("loseUI", loseUI);
    r.Field("gamePanelUI", gamePanelUI);
    r.Field("SplashScreen", SplashScreen);
    r.Field("holdToMove", holdToMove);
}

}  // namespace game
