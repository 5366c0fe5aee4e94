#pragma once
// The authored sound list: which clips each kind of sound plays and how loud.
// A data asset (content/assets/Sounds.json):
//   {"type": "SoundsStorage", "someSounds": [
//      {"soundType": "DoorOpen", "soundVolume": 0.8, "audioClip": ["door_open"]},
//      {"soundType": "MainMelody", "audioClip": ["level_melody_1"], "mixerGroup": "Music"}]}
// Clip names are WAV files under content/sounds/ (see engine/audio/audio_clip.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/serial/asset.h"
#include "game/audio/sound_type.h"

namespace game {

struct SomeSound {
    SoundType soundType = SoundType::None;
    float soundVolume = 1;  // [Range: 0..1] the source's volume while it plays this kind
    // One is picked at random each time the kind plays; empty plays nothing.
    std::vector<std::shared_ptr<engine::AudioClip>> audioClip;
    // The mixer group the source plays it through; "" keeps the source template's.
    std::string mixerGroup;
};

class SoundsStorage : public engine::Asset {
  public:
    std::vector<SomeSound> someSounds;

    // The first entry of `soundType`, or nullptr when the list has none.
    const SomeSound* GetConcreteSound(SoundType soundType) const;
    // Request the kind through the sound events (for authored bindings).
    void SomeSoundPlay(SoundType soundType) const;
    void SomeSoundPlayContinuous(SoundType soundType, std::function<bool()> factor) const;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
