#pragma once
// The shell: lives in the first scene for the whole run. Starts the game, switches
// between level scenes and the hub behind a fade, and records each finished level.
// When it is created it subscribes to what the screens ask for (ShellLink: next,
// retry, open and exit the hub) and hands them its panel and win screen, and the
// game its skin list (SkinStorage::Game); each is served by Instance.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/shell/level_result.h"

namespace game {

class MainUI;
class SkinStorage;

class MainScript : public engine::Component {
  public:
    static engine::Ref<MainScript> Instance;

    engine::Ref<SkinStorage> skinStorage;  // the skin list; authored
    int LevelsCount = 5;                   // [Limit: >= 1] levels in the loop
    engine::Ref<MainUI> UI;
    float PlayTime =
        0;  // [Units: s] load time of the running level; its duration after FinishLevel

    MainScript();
    ~MainScript() override;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void FinishLevel(LevelResult result);
    void OpenHub();
    void ExitHub();
    void onLoadLevel();
    void StartAnalytic();
    // The device's operating-system API level ("SDK_INT" of "android.os.Build$VERSION").
    // Raises engine::AndroidError where there is no Android runtime.
    static int getSDKInt();

  private:
    // Covers the screen (alpha 1 over 1 s), runs `midpoint`, then uncovers it.
    void FadeThrough(std::function<void()> midpoint);
};

}  // namespace game
