/*
 * Applies the music, sound and vibration settings and shows or hides their panel. Each setter
 * brings the icons, the saved flag and the engine's side into line, so switches and start-up share
 * one path. Awake must record the mixer's levels before it runs the setters, because they restore
 * those levels or replace them with silence.
 */
#include "game/ui/settings_ui.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/haptics.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/audio/sound_manager.h"
#include "game/save/sdata.h"

namespace game {

namespace {

constexpr const char* kMusicParameter = "Music";
constexpr const char* kSoundParameter = "Sound";

// Slot 0 holds the picture for off and slot 1 the one for on; an empty slot is skipped.
void ShowPair(const std::array<engine::Ref<engine::GameObject>, 2>& pair, bool on) {
    if (pair[0]) pair[0]->SetActive(!on);
    if (pair[1]) pair[1]->SetActive(on);
}

}  // namespace

void SettingsUI::Reflect(engine::Reflector& r) {
    r.Field("mixer", mixer);
    r.Field("root", root);
    r.Field("Music", Music);
    r.Field("Sound", Sound);
    r.Field("Vibro", Vibro);
    r.Field("settingsActive", settingsActive);
    r.Field("startMusicVolume", startMusicVolume);
    r.Field("startSoundVolume", startSoundVolume);
}

void SettingsUI::Awake() {
    if (!mixer) {
        engine::Log::Warning("SettingsUI on '{}': no audio mixer; music and sound levels stay",
                             name());
    } else {
        if (!mixer->GetFloat(kMusicParameter, startMusicVolume))
            engine::Log::Warning("SettingsUI on '{}': the mixer exposes no \"{}\"", name(),
                                 kMusicParameter);
        if (!mixer->GetFloat(kSoundParameter, startSoundVolume))
            engine::Log::Warning("SettingsUI on '{}': the mixer exposes no \"{}\"", name(),
                                 kSoundParameter);
    }
    SData& data = SLS::Data();
    const bool music = data.MusicActive.Value();
    const bool sound = data.SoundActive.Value();
    const bool vibro = data.VibroActive.Value();
    // Running the setters with the saved values brings icons, mixer and haptics in step with the
    // save, even though nothing has changed.
    SetMusic(music);
    SetSound(sound);
    SetVibro(vibro);
    // The panel starts hidden whatever the scene stored in settingsActive.
    SetActiveSettings(false);
}

void SettingsUI::SetMusic(bool active) {
    ShowPair(Music, active);
    SLS::Data().MusicActive.SetValue(active);
    // Stopping comes before the melody is requested, or the new request would be stopped as well.
    SoundManager::RaiseStopAll();
    // Asked for while the permission still holds its old value: the sound
    // player decides with that one.
    if (active) SoundManager::RaisePlayContinuous(SoundType::MainMelody, [] { return true; });
    SoundManager::SetCanPlayMusic(active);
    // Turning music back on returns to the level recorded in Awake, not to a fixed one.
    if (mixer)
        mixer->SetFloat(kMusicParameter, active ? startMusicVolume : engine::kSilentDecibels);
}

void SettingsUI::SetSound(bool active) {
    ShowPair(Sound, active);
    SoundManager::SetCanPlaySounds(active);
    SLS::Data().SoundActive.SetValue(active);
    SoundManager::RaiseStopAll();
    if (mixer)
        mixer->SetFloat(kSoundParameter, active ? startSoundVolume : engine::kSilentDecibels);
}

void SettingsUI::SetVibro(bool active) {
    ShowPair(Vibro, active);
    SLS::Data().VibroActive.SetValue(active);
    // Haptics has a switch of its own, so this setting needs no mixer.
    engine::Haptics::SetEnabled(active);
}

void SettingsUI::SetActiveSettings(bool active) {
    // The flag is kept even without a root, so ToggleSettings still alternates.
    settingsActive = active;
    if (root) root->SetActive(active);
}

void SettingsUI::ToggleSettings() {
    SetActiveSettings(!settingsActive);
}

SettingsUI* SettingsUI::Current() {
    return engine::FindObjectOfType<SettingsUI>(true);
}

bool SettingsUI::OpenSettings() {
    SettingsUI* panel = Current();
    if (!panel) {
        engine::Log::Warning("No settings panel is loaded");
        return false;
    }
    // Unlike the toggle, this leaves a panel that is already open as it is.
    panel->SetActiveSettings(true);
    return true;
}

}  // namespace game
