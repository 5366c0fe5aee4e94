/*
 * Pauses and resumes a level and leaves it for the hub. Update turns keys, the pad's Start button
 * and a loss of focus into Pause or Resume, and the panel's buttons call Resume, the settings or
 * Quit. Pause stores the time scale, stops time and sound and shows the panel; Resume undoes this
 * and also closes open settings. Quit resumes first, then sets the shared leaving flag, which
 * blocks new pauses until a scene has loaded.
 */
#include "game/ui/pause_ui.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/input.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_navigation.h"
#include "game/ui/joystick.h"
#include "game/ui/settings_ui.h"
#include "game/ui/shell_link.h"

namespace game {

namespace {
// Shared by all PauseUI objects and readable without one through Leaving().
bool leaving = false;

bool PauseKeyPressed() {
    using engine::Input;
    return Input::GetKeyDown(engine::Key::Escape) || Input::GetKeyDown(engine::Key::P) ||
           Input::GetPadButtonDown(engine::PadButton::Start);
}
bool ResumeKeyPressed() {
    // Escape and pad B are the panel's back keys, carried out by the menu navigation.
    using engine::Input;
    return Input::GetKeyDown(engine::Key::P) || Input::GetPadButtonDown(engine::PadButton::Start);
}
}  // namespace

PauseUI* PauseUI::Current() {
    return engine::FindObjectOfType<PauseUI>(true);
}

bool PauseUI::Leaving() {
    return leaving;
}

bool PauseUI::LevelInPlay() {
    // The joystick stands for the level: it must exist, be enabled and be reachable by the
    // pointer, so a cover that blocks it also blocks pausing.
    Joystick* stick = Joystick::Instance.Get();
    return stick && stick->isActiveAndEnabled() && stick->ReachableByPointer();
}

void PauseUI::Reflect(engine::Reflector& r) {
    r.Field("root", root);
    r.Field("resumeButton", resumeButton);
    r.Field("settingsButton", settingsButton);
    r.Field("quitButton", quitButton);
}

void PauseUI::Awake() {
    if (root) root->SetActive(false);
    if (!root || !resumeButton || !quitButton)
        engine::Log::Error("PauseUI on '{}' lacks its panel or its RESUME or QUIT button", name());
    const engine::Ref<PauseUI> self(this);
    if (auto* b = resumeButton.Get())
        b->onClick.AddListener([self] {
            if (PauseUI* p = self.Get()) p->Resume();
        });
    if (auto* b = settingsButton.Get()) b->onClick.AddListener([] { SettingsUI::OpenSettings(); });
    if (auto* b = quitButton.Get())
        b->onClick.AddListener([self] {
            if (PauseUI* p = self.Get()) p->Quit();
        });
    engine::SceneManager::sceneLoaded().Add(this, &PauseUI::OnSceneLoaded);
}

void PauseUI::OnDestroy() {
    engine::SceneManager::sceneLoaded().Remove(this, &PauseUI::OnSceneLoaded);
    // Time scale and sound pause are global; going away while paused without this would leave the
    // game frozen and silent.
    if (paused_) Resume();
}

void PauseUI::OnSceneLoaded(engine::Scene*, engine::LoadSceneMode) {
    leaving = false;
}

bool PauseUI::Pause() {
    // Refusing a second pause also protects timeScaleBefore_: it would be overwritten with 0, and
    // Resume would then restore 0. As it is, a level paused at 0.5 comes back at 0.5.
    if (paused_ || leaving || !LevelInPlay()) return false;
    paused_ = true;
    timeScaleBefore_ = engine::Time::timeScale();
    engine::Time::SetTimeScale(0);
    if (auto* audio = engine::AudioSystem::Find()) audio->SetPaused(true);
    if (root) root->SetActive(true);
    if (auto* b = resumeButton.Get()) engine::ui::FocusNavigation::SetFocus(b);
    return true;
}

void PauseUI::Resume() {
    if (!paused_) return;
    paused_ = false;
    if (root) root->SetActive(false);
    engine::Time::SetTimeScale(timeScaleBefore_);
    if (auto* audio = engine::AudioSystem::Find()) audio->SetPaused(false);
    if (SettingsUI* settings = SettingsUI::Current(); settings && settings->settingsActive)
        settings->SetActiveSettings(false);
}

void PauseUI::Quit() {
    Resume();
    // The level plays on under the fade: it gets no more input, and a catch
    // meanwhile shows nothing (Leaving).
    if (Joystick* stick = Joystick::Instance.Get()) stick->StopReading();
    // Set before the request is raised, so that code run by it already sees Leaving() as true. If
    // nothing takes the request, the flag is cleared again, since no scene load would follow to do
    // it.
    leaving = true;
    if (!ShellLink::Raise(ShellLink::OnOpenHub)) {
        leaving = false;
        engine::Log::Warning("QUIT: no shell to leave the level for the hub");
    }
}

void PauseUI::Update() {
    if (paused_) {
        // The level went (a scene switch) while paused: nothing is left to pause.
        if (!Joystick::Instance) {
            Resume();
            return;
        }
        // A press the menu navigation has used this frame is not acted on a second time.
        if (ResumeKeyPressed() && !engine::ui::FocusNavigation::tookInputThisFrame()) Resume();
        // P and Start both pause and resume. Without this return, the press that has just resumed
        // the level would reach the test below and pause it again in the same frame.
        return;
    }
    // Losing focus pauses with no key involved; Pause itself refuses when no level is in play.
    if (engine::Input::focusLostThisFrame() ||
        (PauseKeyPressed() && !engine::ui::FocusNavigation::tookInputThisFrame()))
        Pause();
}

}  // namespace game
