/*
 * Runs the shell: it picks the first scene, switches scenes behind a fade and records finished
 * levels. MainScript::Start hands over to SceneLoader::GameStart, which subscribes SceneLoaded
 * before loading, so that each loaded scene becomes active and the loading cover goes away. Later
 * switches go through FadeThrough, whose midpoint asks SceneLoader for the next scene. The saved
 * data links the two halves: FinishLevel changes the stored level, and the midpoint reads it to
 * choose the scene.
 */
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
#include "game/save/sdata.h"
#include "game/shell/load_screen.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/scene_loader.h"

namespace game {

using engine::Log;
using engine::SceneManager;

// ---------------- SceneLoader ----------------

namespace {
std::string g_firstSceneOverride;
}

void SceneLoader::SetFirstSceneOverride(std::string name) {
    g_firstSceneOverride = std::move(name);
}

void SceneLoader::GameStart() {
    auto& loaded = SceneManager::sceneLoaded();
    // Removing first keeps a single subscription if GameStart runs again.
    loaded.Remove(&SceneLoader::SceneLoaded);
    loaded.Add(&SceneLoader::SceneLoaded);
    LoadFirstLevel();
}

void SceneLoader::LoadFirstLevel() {
    const std::string over = g_firstSceneOverride;
    if (over == ToString(ExtraLevel::Hub)) return LoadExtraLevel(ExtraLevel::Hub, true);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (over.rfind(LevelPrefix, 0) == 0) {
        try {
            // "Level_3" loses its six-character prefix and gives 3. "Level_" or "Level_x" makes
            // stoi throw, and the saved level is loaded below.
            return LoadLevel(std::stoi(over.substr(std::char_traits<char>::length(LevelPrefix))),
                             true);
        } catch (const std::exception&) {
            Log::Error("'{}' is not a level scene name", over);
        }
    }
    LoadLevel(SLS::Data().Level.Value(), true);
}

void SceneLoader::LoadLevel(int level_id, bool init) {
    // The number is stored before the scene is checked, so a level named by the override also
    // replaces the saved one.
    SLS::Data().Level.SetValue(level_id);
    LoadLevel(LevelPrefix + std::to_string(level_id), init);
}

void SceneLoader::LoadLevel(const std::string& levelName, bool init) {
    // A slow-motion tutorial may have been left mid-way; every scene starts at normal speed.
    engine::Time::SetTimeScale(1.0f);
    std::string name = levelName;
    if (!SceneManager::Exists(name)) {
        // Never leave the player on a black screen with nothing loaded.
        Log::Error("Scene '{}' does not exist; loading Level_1", name);
        // The stored level is reset together with the name, so that it matches the scene really
        // loaded. A missing extra scene ends up here too.
        SLS::Data().Level.SetValue(1);
        name = std::string(LevelPrefix) + "1";
    }
    // At launch there is no earlier scene beside the shell to unload, hence the init case.
    if (!init) SceneManager::UnloadSceneAsync(SceneManager::GetSceneAt(1));
    SceneManager::LoadScene(name, engine::LoadSceneMode::Additive);
}

void SceneLoader::LoadExtraLevel(ExtraLevel extraLevel, bool init) {
    LoadLevel(ToString(extraLevel), init);
}

void SceneLoader::SceneLoaded(engine::Scene* scene, engine::LoadSceneMode) {
    SceneManager::SetActiveScene(scene);
    if (LoadScreen::Instance) LoadScreen::Instance->Hide();
}

// ---------------- MainScript ----------------

engine::Ref<MainScript> MainScript::Instance;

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
    engine::SceneManager::sceneLoaded().Remove(&SceneLoader::SceneLoaded);
}

void MainScript::Start() {
    engine::Application::SetTargetFrameRate(60);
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

// Fades the splash to opaque over one second, runs the midpoint under full cover, then fades back
// to clear. The call returns while the fade is still running, but without a splash the midpoint
// runs before it returns, so callers must have their data ready first.
void MainScript::FadeThrough(std::function<void()> midpoint) {
    engine::ui::Image* splash = UI ? UI->SplashScreen.Get() : nullptr;
    if (!splash) {
        // Without a cover the switch still happens, just uncovered.
        Log::Warning("No splash screen to cover the scene switch");
        midpoint();
        return;
    }
    // The callbacks hold a Ref and test it, so a step that finds the image gone changes nothing.
    engine::Ref<engine::ui::Image> ref(splash);
    auto get = [ref] { return ref ? ref->color() : engine::Color{}; };
    auto set = [ref](engine::Color c) {
        if (ref) ref->SetColor(c);
    };
    engine::tween::Fade(get, set, 1.0f, 1.0f, splash)
        .OnComplete([get, set, splash, midpoint = std::move(midpoint)] {
            midpoint();
            engine::tween::Fade(get, set, 0.0f, 1.0f, splash);
        });
}

void MainScript::onLoadLevel() {
    FadeThrough([this] {
        SceneLoader::LoadLevel(SLS::Data().Level.Value(), false);
        AnalyticsHelper::StartLevel(SLS::Data().LevelAnalytic.Value(), "");
        // From here PlayTime holds the level's start time, until FinishLevel turns it into a
        // duration.
        PlayTime = engine::Time::time();
    });
}

void MainScript::OpenHub() {
    SoundManager::RaiseStopAll();
    FadeThrough([] { SceneLoader::LoadExtraLevel(ExtraLevel::Hub, false); });
}

void MainScript::ExitHub() {
    SoundManager::RaiseStopAll();
    FadeThrough([this] {
        // The win screen's shop button counts the level up without the wrap.
        auto& level = SLS::Data().Level;
        // With LevelsCount at 5, a stored 6 becomes 1 here, while 5 stays as it is.
        if (level.Value() > LevelsCount) level.SetValue(1);
        SceneLoader::LoadLevel(level.Value(), false);
    });
}

// Expects PlayTime to hold a start time and replaces it with the elapsed time: started at 100 and
// finished at 142.7, it becomes 42.7 and 42 is reported.
void MainScript::FinishLevel(LevelResult result) {
    PlayTime = engine::Time::time() - PlayTime;
    // The copy is taken before onLoadLevel, which overwrites PlayTime at once when there is no
    // splash.
    const int duration = static_cast<int>(PlayTime);
    SData& d = SLS::Data();
    switch (result) {
        case LevelResult::Lose:
            // Level stays unchanged on a loss, so the same scene is loaded again.
            onLoadLevel();
            AnalyticsHelper::FailLevel(duration, 0, d.LevelAnalytic.Value(), "");
            d.LevelCountAnalytic.SetValue(d.LevelCountAnalytic.Value() + 1);
            break;
        case LevelResult::Win:
            d.Level.SetValue(d.Level.Value() + 1);
            // Reported before the counter rises, so the event carries the number of the level just
            // finished.
            AnalyticsHelper::CompleteLevel(duration, d.LevelAnalytic.Value(), "");
            d.LevelAnalytic.SetValue(d.LevelAnalytic.Value() + 1);
            d.LevelCountAnalytic.SetValue(d.LevelCountAnalytic.Value() + 1);
            // Only Level wraps; LevelAnalytic keeps counting across loops. The wrap has to precede
            // onLoadLevel, whose midpoint reads the stored level.
            if (d.Level.Value() > LevelsCount) d.Level.SetValue(1);
            onLoadLevel();
            break;
        case LevelResult::None:
            break;
    }
}

// ---------------- MainUI, LoadScreen ----------------

void MainUI::Reflect(engine::Reflector& r) {
    r.Field("winUI", winUI);
    r.Field("loseUI", loseUI);
    r.Field("gamePanelUI", gamePanelUI);
    r.Field("SplashScreen", SplashScreen);
    r.Field("holdToMove", holdToMove);
}

engine::Ref<LoadScreen> LoadScreen::Instance;

LoadScreen::LoadScreen() {
    Instance = this;
}

void LoadScreen::Hide() {
    // A cover without an object has nothing to deactivate, so the call does nothing.
    if (gameObject()) gameObject()->SetActive(false);
}

}  // namespace game
