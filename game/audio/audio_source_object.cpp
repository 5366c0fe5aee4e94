/*
 * Plays one sound at a time on an engine source and keeps the busy flag and the kind that
 * SoundManager reads when it picks, checks or stops sources. PlaySound sets both and StopSound
 * clears both. A one-shot reaches StopSound through ReleaseWatch, a polling task that looks the
 * object up again after each wait, because it may have been destroyed meanwhile.
 */
#include "game/audio/audio_source_object.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/reflect.h"

namespace game {

void AudioSourceObject::Reflect(engine::Reflector& r) {
    r.Field("dellayToCheskSoundMs", dellayToCheskSoundMs);
}

void AudioSourceObject::Awake() {
    audioSource = gameObject()->GetComponent<engine::AudioSource>();
    // Remembered before PlaySound can overwrite the group, so a kind without a mixer group does
    // not inherit the previous kind's.
    if (audioSource) templateGroup_ = audioSource->group();
}

void AudioSourceObject::OnDestroy() {
    cancellation_.Cancel();
}

void AudioSourceObject::PlaySound(const SomeSound* someSound, bool isLoop) {
    if (!someSound || someSound->audioClip.empty()) return;
    engine::AudioSource* source = audioSource.Get();
    if (!source) return;
    source->SetLoop(isLoop);
    IsBusy = true;
    SourceSoundType = someSound->soundType;
    const int n = static_cast<int>(someSound->audioClip.size());
    const auto& clip = someSound->audioClip[static_cast<size_t>(engine::Random::Range(0, n))];
    source->SetClip(clip);
    source->SetVolume(someSound->soundVolume);
    source->SetGroup(someSound->mixerGroup.empty() ? templateGroup_ : someSound->mixerGroup);
    if (clip) source->Play();
    // Started only after Play, because the watcher takes a source that is not playing for one that
    // has finished.
    if (!isLoop) CheckFoRelease();
}

void AudioSourceObject::StopSound() {
    if (engine::AudioSource* source = audioSource.Get()) {
        source->Stop();
        source->SetLoop(false);
    }
    SourceSoundType = SoundType::None;
    IsBusy = false;
}

void AudioSourceObject::CheckFoRelease() {
    engine::StartTask(ReleaseWatch(engine::Ref<AudioSourceObject>(this), cancellation_),
                      cancellation_);
}

engine::Routine AudioSourceObject::ReleaseWatch(engine::Ref<AudioSourceObject> self,
                                                engine::CancellationToken token) {
    for (;;) {
        AudioSourceObject* me = self.Get();
        if (!me || token.IsCancelled()) co_return;
        const engine::AudioSource* source = me->audioSource.Get();
        if (!source || !source->isPlaying()) break;
        // 250 ms gives 0.25 s, so a clip of 0.6 s is released at about 0.75 s.
        co_await engine::WaitForRealSeconds{me->dellayToCheskSoundMs / 1000.0f};
    }
    if (AudioSourceObject* me = self.Get(); me && !token.IsCancelled()) me->StopSound();
}

}  // namespace game
