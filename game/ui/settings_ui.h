#pragma once
// The settings panel: three on/off switches (music, sounds, vibration), each
// kept in the saved data, applied to the sound player's permissions and the
// audio mixer (or to the haptics switch), and shown by one of two icons. The
// panel is hidden when created and toggled by a settings button (see
// SettingsButton); the switches' buttons are SettingsSwitch components.
//
// When created (Awake) the panel reads the mixer's "Music" and "Sound" levels
// as the levels to restore, then applies the saved flags in the order music,
// sounds, vibration, then hides itself. So the saved choice takes effect as
// soon as a panel exists; one in the shell scene applies it at start-up.
//
// A switch of music or sounds stops everything that plays (the melody too).
// Switching music on requests the main melody before the music permission
// turns on, so the sound player only starts it when music was already allowed;
// otherwise the level's next melody request brings it back.

#include <array>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine {
class AudioMixer;
}  // namespace engine

namespace game {

class SettingsUI : public engine::Component {
  public:
    // Exposes "Music" and "Sound", each a level in dB; authored. Without one the
    // levels are left alone (logged when created).
    engine::Ref<engine::AudioMixer> mixer;
    engine::Ref<engine::GameObject> root;  // the panel's object, shown while settingsActive
    // Element 0 is shown while the setting is off, element 1 while it is on;
    // either may be empty.
    std::array<engine::Ref<engine::GameObject>, 2> Music;
    std::array<engine::Ref<engine::GameObject>, 2> Sound;
    std::array<engine::Ref<engine::GameObject>, 2> Vibro;
    bool settingsActive = false;  // the panel is shown
    float startMusicVolume = 0;   // [Units: dB] the mixer's "Music" when the panel was created
    float startSoundVolume = 0;   // [Units: dB] the mixer's "Sound" when the panel was created

    // Icons, saved MusicActive, stop-all, the main melody request (when on),
    // the music permission, then "Music" = startMusicVolume or -80 dB.
    void SetMusic(bool active);
    // Icons, the sound permission, saved SoundActive, stop-all, then "Sound" =
    // startSoundVolume or -80 dB.
    void SetSound(bool active);
    // Icons, saved VibroActive, the haptics switch.
    void SetVibro(bool active);
    // Shows or hides `root`.
    void SetActiveSettings(bool active);
    void ToggleSettings();

    // The first panel of the loaded scenes (inactive ones too), or nullptr.
    static SettingsUI* Current();
    // Shows the current panel; false (logged) when there is none.
    static bool OpenSettings();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
};

}  // namespace game
