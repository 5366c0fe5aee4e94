/*
 * Serves sound requests from a growing pool of sources. Raised events arrive at the handlers
 * subscribed in OnEnable, which check the kind's permission, take a free source and look the kind
 * up in the sound list. A one-shot is then left to its source, which frees itself, while a
 * continuous request runs as a WatchContinuous task that polls the condition and stops the source.
 * Handlers and watches share the pool, so a source found free is marked busy by PlaySound before
 * any wait.
 */
#include "game/audio/sound_manager.h"

#include <fmt/format.h>

#include <exception>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/audio/audio_source_object.h"
#include "game/audio/sounds_storage.h"

namespace game {

namespace {

void Problem(std::string_view why) {
    engine::Log::Error("Problem with SoundManager - {}", why);
}

}  // namespace

bool SoundManager::IsMusic(SoundType soundType) {
    // A new melody has to be added here, or the sounds switch will govern it instead of the music
    // switch.
    return soundType == SoundType::MainMelody || soundType == SoundType::MainMelody2 ||
           soundType == SoundType::Hub_Melody;
}

bool SoundManager::MayPlay(SoundType soundType) {
    return IsMusic(soundType) ? CanPlayMusic() : CanPlaySounds();
}

void SoundManager::Reflect(engine::Reflector& r) {
    r.Field("soundStorageSO", soundStorageSO);
    r.Field("audioSourceTemplate", audioSourceTemplate);
    r.Field("audioParent", audioParent);
    r.Field("deffaultAudioSourcesCount", deffaultAudioSourcesCount);
    r.Field("dellayToCheskSoundMs", dellayToCheskSoundMs);
}

void SoundManager::Awake() {
    // Stops at the first failure, so a missing template is logged once and not ten times. With a
    // count of 0 the pool starts empty and grows on the first request.
    for (int i = 0; i < deffaultAudioSourcesCount; ++i)
        if (!AddAudioSource()) break;
}

void SoundManager::OnEnable() {
    PlaySomeSoundOnce().Add(this, &SoundManager::PlaySoundOnce);
    PlaySomeSoundContinuous().Add(this, &SoundManager::PlaySoundContinuous);
    StopSomeSoundNow().Add(this, &SoundManager::StopSomeSound);
    StopAllSoundNow().Add(this, &SoundManager::StopAllSound);
    StopAllSoundWithoutMelodyNow().Add(this, &SoundManager::StopAllSoundNotMusic);
    cancellation_ = engine::CancellationToken();
}

// Unsubscribing only keeps new requests out. Watches already running go on until their condition
// or permission fails.
void SoundManager::OnDisable() {
    PlaySomeSoundOnce().Remove(this, &SoundManager::PlaySoundOnce);
    PlaySomeSoundContinuous().Remove(this, &SoundManager::PlaySoundContinuous);
    StopSomeSoundNow().Remove(this, &SoundManager::StopSomeSound);
    StopAllSoundNow().Remove(this, &SoundManager::StopAllSound);
    StopAllSoundWithoutMelodyNow().Remove(this, &SoundManager::StopAllSoundNotMusic);
}

void SoundManager::OnDestroy() {
    cancellation_.Cancel();
}

AudioSourceObject* SoundManager::AddAudioSource() {
    const engine::GameObject* tpl = audioSourceTemplate.Get();
    if (!tpl) {
        Problem("no audio source template is set");
        return nullptr;
    }
    engine::GameObject* parent = audioParent ? audioParent.Get() : gameObject();
    engine::GameObject* copy = engine::Instantiate(*tpl, parent);
    AudioSourceObject* source = copy ? copy->GetComponent<AudioSourceObject>() : nullptr;
    // The components are checked on the copy, so a copy that fails has to be destroyed here before
    // it is dropped; it never enters the pool.
    if (!source || !copy->GetComponent<engine::AudioSource>()) {
        Problem(fmt::format(
            "the audio source template '{}' needs an AudioSource and an AudioSourceObject",
            tpl->name()));
        if (copy) engine::Destroy(copy);
        return nullptr;
    }
    audioSourceObjects.emplace_back(source);
    return source;
}

AudioSourceObject* SoundManager::GetFreeAudioSource() {
    // With ten sources all busy, the first pass finds none, an eleventh is added, and the second
    // pass returns it. References whose object is gone are skipped.
    for (;;) {
        for (auto& ref : audioSourceObjects)
            if (AudioSourceObject* s = ref.Get(); s && !s->IsBusy) return s;
        if (!AddAudioSource()) return nullptr;
    }
}

bool SoundManager::CheckSource(SoundType soundType) const {
    // The first source of the kind decides. StopSound resets the kind to None, so a freed source
    // no longer matches its old kind.
    for (const auto& ref : audioSourceObjects)
        if (const AudioSourceObject* s = ref.Get(); s && s->SourceSoundType == soundType)
            return s->IsBusy;
    return false;
}

void SoundManager::PlaySoundOnce(SoundType soundType) {
    // Permission is asked once, at the start: turning the switch off later does not make this
    // class stop a one-shot that is already playing.
    if (!MayPlay(soundType)) return;
    try {
        AudioSourceObject* source = GetFreeAudioSource();
        if (!source) return;
        const SoundsStorage* storage = soundStorageSO.Get();
        if (!storage) {
            Problem("no sound list is set");
            return;
        }
        // A kind missing from the list gives null, which PlaySound ignores, so the source stays
        // free.
        source->PlaySound(storage->GetConcreteSound(soundType), false);
    } catch (const std::exception& e) {
        // An exception ends here as a log entry and does not reach the code that raised the event.
        Problem(e.what());
    }
}

void SoundManager::PlaySoundContinuous(SoundType soundType, std::function<bool()> factor) {
    engine::StartTask(WatchContinuous(engine::Ref<SoundManager>(this), soundType, std::move(factor),
                                      cancellation_),
                      cancellation_);
}

engine::Routine SoundManager::WatchContinuous(engine::Ref<SoundManager> self, SoundType soundType,
                                              std::function<bool()> factor,
                                              engine::CancellationToken token) {
    engine::Ref<AudioSourceObject> source;
    try {
        SoundManager* me = self.Get();
        // A kind that is already playing is not started twice: the new request is dropped and its
        // condition is never asked.
        if (!me || me->CheckSource(soundType) || !MayPlay(soundType)) co_return;
        AudioSourceObject* s = me->GetFreeAudioSource();
        if (!s) co_return;
        const SoundsStorage* storage = me->soundStorageSO.Get();
        if (!storage) {
            Problem("no sound list is set");
            co_return;
        }
        // Kept as a Ref because the source may be destroyed during a wait; the raw pointer is not
        // used after one.
        source = s;
        // If the kind has no clips the source stays free, and the kind check after the loop then
        // leaves it alone.
        s->PlaySound(storage->GetConcreteSound(soundType), true);
        for (;;) {
            // A manager destroyed while we waited ends the watch without touching sources.
            me = self.Get();
            if (!me || token.IsCancelled()) co_return;
            // An empty condition counts as false, so the sound is stopped in the same pass that
            // started it. With a 250 ms interval, a condition that turns false just after a check
            // is noticed about 0.25 s later.
            if (!(factor && factor()) || !MayPlay(soundType)) break;
            co_await engine::WaitForRealSeconds{me->dellayToCheskSoundMs / 1000.0f};
        }
        // The stop events may have freed our source and another request taken it:
        // only a source still playing our kind is ours to stop.
        if (AudioSourceObject* s2 = source.Get(); s2 && s2->SourceSoundType == soundType)
            s2->StopSound();
        source.Reset();
    } catch (const std::exception& e) {
        Problem(e.what());
    }
}

void SoundManager::StopSomeSound(SoundType soundType) {
    for (auto& ref : audioSourceObjects)
        if (AudioSourceObject* s = ref.Get(); s && s->SourceSoundType == soundType) s->StopSound();
}

void SoundManager::StopAllSound() {
    for (auto& ref : audioSourceObjects)
        if (AudioSourceObject* s = ref.Get()) s->StopSound();
}

// Free sources have the kind None and are stopped too, which leaves them free.
void SoundManager::StopAllSoundNotMusic() {
    for (auto& ref : audioSourceObjects)
        if (AudioSourceObject* s = ref.Get(); s && s->SourceSoundType != SoundType::MainMelody)
            s->StopSound();
}

}  // namespace game
