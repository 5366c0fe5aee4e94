#include "game/shell/main_script.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/platform/android_bridge.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "game/analytics/analytics_helper.h"
#include "game/audio/sound_manager.h"
#include "game/characters/skin_storage.h"
#include "game/save/save_action.h"
#include "game/save/sdata.h"
#include "game/shell/main_ui.h"
#include "game/shell/save_notice.h"
#include "game/shell/scene_loader.h"
#include "game/ui/shell_link.h"

namespace game {

using engine::Log;

engine::Ref<MainScript> MainScript::Instance;

namespace {
void NextLevel() {
    if (MainScript* shell = MainScript::Instance.Get()) shell->FinishLevel(LevelResult::Win);
}
void RetryLevel() {
    if (MainScript* shell = MainScript::Instance.Get()) shell->FinishLevel(LevelResult::Lose);
}
void OpenHub() {
    if (MainScript* shell = MainScript::Instance.Get()) shell->OpenHub();
}
void ExitHub() {
    if (MainScript* shell = MainScript::Instance.Get()) shell->ExitHub();
}
MainUI* ShellUI() {
    MainScript* shell = MainScript::Instance.Get();
    return shell ? shell->UI.Get() : nullptr;
}

// Free functions subscribe by identity: adding one again first removes it.
void Link(engine::Event<>& e, void (*f)()) {
    e.Remove(f);
    e.Add(f);
}
}  // namespace

MainScript::MainScript() {
    Link(ShellLink::OnNextLevel, &NextLevel);
    Link(ShellLink::OnRetryLevel, &RetryLevel);
    Link(ShellLink::OnOpenHub, &game::OpenHub);
    Link(ShellLink::OnExitHub, &game::ExitHub);
    ShellLink::SetPanel([]() -> GamePanelUI* {
        MainUI* ui = ShellUI();
        return ui ? ui->gamePanelUI.Get() : nullptr;
    });
    ShellLink::SetWinScreen([]() -> WinUI* {
        MainUI* ui = ShellUI();
        return ui ? ui->winUI.Get() : nullptr;
    });
    SkinStorage::SetGameSource([]() -> SkinStorage* {
        MainScript* shell = MainScript::Instance.Get();
        return shell ? shell->skinStorage.Get() : nullptr;
    });
}

MainScript::~MainScript() {
    // With no shell left the screens find nobody to ask.
    if (Instance && Instance.Get() != this) return;
    ShellLink::OnNextLevel.Remove(&NextLevel);
    ShellLink::OnRetryLevel.Remove(&RetryLevel);
    ShellLink::OnOpenHub.Remove(&game::OpenHub);
    ShellLink::OnExitHub.Remove(&game::ExitHub);
}

void MainScript::Reflect(engine::Reflector& r) {
    r.Field("skinStorage", skinStorage);
    r.Field("LevelsCount", LevelsCount);
    r.Field("UI", UI);
    r.Field("PlayTime", PlayTime);
}

void MainScript::Awake() {
    Instance = this;
    AnalyticsHelper::Init();
}

void MainScript::OnDestroy() {
    SaveAction::Abandon();
    engine::SceneManager::sceneLoaded().Remove(&SceneLoader::SceneLoaded);
}

void MainScript::Start() {
    engine::Application::SetTargetFrameRate(60);
    if (MainUI* ui = UI.Get())
        if (!ui->gameObject()->GetComponent<SaveNotice>())
            ui->gameObject()->AddComponent<SaveNotice>();
    SceneLoader::GameStart();
    Invoke([this] { StartAnalytic(); }, 1.0f);
    // The load and the delayed start event are under way before the API level is
    // read, so a failed read leaves only the quality as configured. Off Android
    // there is no old phone to spare.
    if (engine::AndroidBridge::Current().IsAndroidDevice() && getSDKInt() <= 27)
        engine::QualitySettings::SetQualityLevel(0, true);
}

int MainScript::getSDKInt() {
    engine::AndroidJavaClass version("android.os.Build$VERSION");
    return version.GetStaticInt("SDK_INT");
}

void MainScript::StartAnalytic() {
    AnalyticsHelper::StartLevel(SLS::Data().LevelAnalytic.Value(), "");
}

bool MainScript::Underway(Switch kind) const {
    if (!covering_[static_cast<int>(kind)].IsActive()) return false;
    Log::Info("The same scene switch is under way; the second request is ignored");
    return true;
}

void MainScript::FadeThrough(Switch kind, std::function<void()> midpoint) {
    engine::ui::Image* splash = UI ? UI->SplashScreen.Get() : nullptr;
    if (!splash) {
        // Without a cover the switch still happens, just uncovered.
        Log::Warning("No splash screen to cover the scene switch");
        midpoint();
        return;
    }
    engine::Ref<engine::ui::Image> ref(splash);
    auto get = [ref] { return ref ? ref->color() : engine::Color{}; };
    auto set = [ref](engine::Color c) {
        if (ref) ref->SetColor(c);
    };
    covering_[static_cast<int>(kind)] =
        engine::tween::Fade(get, set, 1.0f, 1.0f, splash)
            .OnComplete([get, set, splash, midpoint = std::move(midpoint)] {
                midpoint();
                engine::tween::Fade(get, set, 0.0f, 1.0f, splash);
            });
}

void MainScript::onLoadLevel() {
    if (Underway(Switch::Level)) return;
    FadeThrough(Switch::Level, [this] {
        SceneLoader::LoadLevel(SceneLoader::LevelToPlay(), false);
        AnalyticsHelper::StartLevel(SLS::Data().LevelAnalytic.Value(), "");
        PlayTime = engine::Time::time();
    });
}

void MainScript::OpenHub() {
    if (Underway(Switch::Hub)) return;
    // Left for the shop from the win screen: the level's end is complete.
    SaveAction::End();
    SoundManager::RaiseStopAll();
    FadeThrough(Switch::Hub, [] { SceneLoader::LoadExtraLevel(ExtraLevel::Hub, false); });
}

void MainScript::ExitHub() {
    if (Underway(Switch::LeaveHub)) return;
    SoundManager::RaiseStopAll();
    FadeThrough(Switch::LeaveHub, [this] {
        // The win screen's shop button counts the level up without the wrap.
        auto& level = SLS::Data().Level;
        if (SceneLoader::LevelToPlay() == level.Value() && level.Value() > LevelsCount)
            level.SetValue(1);
        SceneLoader::LoadLevel(SceneLoader::LevelToPlay(), false);
    });
}

void MainScript::FinishLevel(LevelResult result) {
    // A second press of an end screen's button: the level is recorded and its
    // successor on its way already.
    if (result != LevelResult::None && Underway(Switch::Level)) return;
    PlayTime = engine::Time::time() - PlayTime;
    const int duration = static_cast<int>(PlayTime);
    SData& d = SLS::Data();
    switch (result) {
        case LevelResult::Lose:
            onLoadLevel();
            AnalyticsHelper::FailLevel(duration, 0, d.LevelAnalytic.Value(), "");
            d.LevelCountAnalytic.SetValue(
                SaturatingAdd(d.LevelCountAnalytic.Value(), 1, "attempt counter"));
            SaveAction::End();
            break;
        case LevelResult::Win: {
            // The reward coins landed inside this action; the level and counters join them
            // and all reach the disk in one commit.
            SaveAction::Begin();
            SceneLoader::KeepPlayedLevel();
            d.Level.SetValue(SaturatingAdd(d.Level.Value(), 1, "level number"));
            AnalyticsHelper::CompleteLevel(duration, d.LevelAnalytic.Value(), "");
            d.LevelAnalytic.SetValue(SaturatingAdd(d.LevelAnalytic.Value(), 1, "level counter"));
            d.LevelCountAnalytic.SetValue(
                SaturatingAdd(d.LevelCountAnalytic.Value(), 1, "attempt counter"));
            if (d.Level.Value() > LevelsCount) d.Level.SetValue(1);
            if (!SaveAction::End())
                Log::Error("The finished level is not saved yet; it waits in memory");
            onLoadLevel();
            break;
        }
        case LevelResult::None:
            break;
    }
}

}  // namespace game
