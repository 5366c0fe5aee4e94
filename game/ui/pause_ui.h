#pragma once
// The pause screen: RESUME, SETTINGS and QUIT over a dimmed level. Escape, P or
// the gamepad's Start pause a level being played, and so does the window
// losing the input focus (the panel shows, rather than the game freezing
// mid-move). Paused, the game clock stands (time scale 0, the scale in force
// before comes back on resume), every sound holds where it is, and the level
// gets no input: the panel lies over the joystick, so neither fingers nor keys
// reach it.
//
// "Being played" is where a finger could steer: the level's joystick is
// reachable (Joystick::ReachableByPointer), so the start screen, the end
// screens and any menu over the level do not pause, and Escape there stays
// theirs (FocusNavigation). Escape or pad B on the panel press RESUME (it is
// the panel's cancel button); P and Start resume too. QUIT leaves the level
// for the hub behind the fade (ShellLink::OnOpenHub), the way the level's shop
// button does: the saved level is kept and the hub's exit plays it again. The
// catch of a companion during that fade shows no lose screen over the hub.
//
// It lives in the shell scene and serves whichever level is loaded.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {
class Scene;
enum class LoadSceneMode;
}  // namespace engine
namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace game {

class PauseUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> root;  // the panel, shown while paused
    engine::Ref<engine::ui::Button> resumeButton;
    engine::Ref<engine::ui::Button> settingsButton;
    engine::Ref<engine::ui::Button> quitButton;

    // The first pause screen of the loaded scenes, or nullptr.
    static PauseUI* Current();
    // A quit has started and its scene has not loaded yet: a level end meanwhile
    // shows no screen.
    static bool Leaving();

    bool paused() const { return paused_; }
    // Pauses a level that is being played; false (nothing done) otherwise.
    bool Pause();
    void Resume();
    // Resumes and leaves for the hub.
    void Quit();
    // A level is loaded and its joystick reachable.
    static bool LevelInPlay();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void OnSceneLoaded(engine::Scene* scene, engine::LoadSceneMode mode);

    bool paused_ = false;
    float timeScaleBefore_ = 1;
};

}  // namespace game
