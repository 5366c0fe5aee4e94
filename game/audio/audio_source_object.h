#pragma once
// One pooled sound source of the SoundManager: an engine AudioSource on the same
// object and the kind of sound it is busy with. A one-shot play releases the
// source by itself, at the first check (every dellayToCheskSoundMs of real time)
// that finds its clip ended; a looping play holds it until StopSound.

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/audio/sound_type.h"
#include "game/audio/sounds_storage.h"

namespace game {

class AudioSourceObject : public engine::Component {
  public:
    int dellayToCheskSoundMs = 250;  // [Units: ms] [Limit: > 0] release check interval
    engine::Ref<engine::AudioSource> audioSource;  // on the same object; found when created
    SoundType SourceSoundType = SoundType::None;   // None while free
    bool IsBusy = false;

    // Plays a random clip of `someSound` (nothing, and the source stays free, when
    // it is null or has no clips); a one-shot starts the release watcher.
    void PlaySound(const SomeSound* someSound, bool isLoop);
    // Stops the audio and frees the source.
    void StopSound();
    // The release watcher: frees the source once its clip is no longer playing.
    void CheckFoRelease();

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnDestroy() override;

  private:
    static engine::Routine ReleaseWatch(engine::Ref<AudioSourceObject> self,
                                        engine::CancellationToken token);
    engine::CancellationToken cancellation_;
    std::string templateGroup_;  // the audio source's own group, for kinds that name none
};

}  // namespace game
