#pragma once
// The shell: lives in the first scene for the whole run. Starts the game, switches
// between level scenes and the hub behind a fade, and records each finished level.
// When it is created it subscribes to what the screens ask for (ShellLink: next,
// retry, open and exit the hub) and hands them its panel and win screen, and the
// game its skin list (SkinStorage::Game); each is served by Instance.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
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

    // Each ignores a call made while its own switch is under way (FinishLevel
    // then records nothing: the level was already recorded).
    void FinishLevel(LevelResult result);
    void OpenHub();
    void ExitHub();
    void onLoadLevel();
    void StartAnalytic();
    // The device's operating-system API level ("SDK_INT" of "android.os.Build$VERSION").
    // Raises engine::AndroidError where there is no Android runtime.
    static int getSDKInt();

  private:
    // The three switches. One under way (from its request until the screen is
    // covered and the next scene is asked for) ignores a second request for
    // itself: a second tap on a button a few frames later loads nothing twice.
    enum class Switch { Level, Hub, LeaveHub, Count };
    // True (and logged) while `kind` is under way.
    bool Underway(Switch kind) const;
    // Covers the screen (alpha 1 over 1 s), runs `midpoint`, then uncovers it;
    // `kind` is under way until the screen is covered.
    void FadeThrough(Switch kind, std::function<void()> midpoint);
    // The covering fade of each switch: under way while it is active.
    engine::Tween covering_[static_cast<int>(Switch::Count)];
};

}  // namespace game
