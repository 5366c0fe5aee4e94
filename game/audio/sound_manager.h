#pragma once
// Sound requests. Nothing in the game calls the sound player directly: a
// requester raises one of these static events, and the sound player listens
// while it is enabled. A request with no listener is lost, never queued.
// The melodies (MainMelody, MainMelody2, Hub_Melody) are music: CanPlayMusic
// governs them, and the sound list routes them through the mixer's "Music"
// group, which the music switch silences. Every other kind is a sound
// (CanPlaySounds). StopAllSoundWithoutMelodyNow spares MainMelody alone.
//
// This header is the static side of the sound player and the player itself: a
// component that subscribes while enabled and plays the requested kinds from a
// pool of sources copied from a template (10 at start, one more whenever all are
// busy, never fewer). One enabled manager serves the whole game.
//
// Continuous requests are watched every dellayToCheskSoundMs of real time: the
// sound loops while the request's condition and the kind's permission hold, and
// the watcher then stops its source, unless that source has meanwhile been given
// to another kind. The stop events stop sources but do not end the watchers.
// A request that cannot be served logs "Problem with SoundManager - <why>".

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/audio/sound_type.h"

namespace game {

class AudioSourceObject;
class SoundsStorage;

class SoundManager : public engine::Component {
  public:
    engine::Ref<SoundsStorage> soundStorageSO;  // the sound list; authored
    // A template object with an engine AudioSource and an AudioSourceObject; authored.
    engine::Ref<engine::GameObject> audioSourceTemplate;
    // Where pooled sources are placed; the manager's own object when not set.
    engine::Ref<engine::GameObject> audioParent;
    int deffaultAudioSourcesCount = 10;  // [Limit: >= 0] sources made when created
    int dellayToCheskSoundMs = 250;      // [Units: ms] [Limit: > 0] continuous check interval
    std::vector<engine::Ref<AudioSourceObject>> audioSourceObjects;  // the pool

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Handlers of the five events (subscribed while enabled).
    void PlaySoundOnce(SoundType soundType);
    void PlaySoundContinuous(SoundType soundType, std::function<bool()> factor);
    void StopSomeSound(SoundType soundType);
    void StopAllSound();
    void StopAllSoundNotMusic();

    // Adds a copy of the template to the pool; nullptr (logged) when it cannot.
    AudioSourceObject* AddAudioSource();
    // The first free pooled source, growing the pool when all are busy; nullptr
    // (logged) only when the pool cannot grow.
    AudioSourceObject* GetFreeAudioSource();
    // The first pooled source of that kind is busy.
    bool CheckSource(SoundType soundType) const;
    // The melodies, which the music switch governs.
    static bool IsMusic(SoundType soundType);
    // The permission of a kind: CanPlayMusic for music, else CanPlaySounds.
    static bool MayPlay(SoundType soundType);

    // ---- the requests, shared by the whole game ----
    static engine::Event<SoundType>& PlaySomeSoundOnce();
    static engine::Event<SoundType, std::function<bool()>>& PlaySomeSoundContinuous();
    static engine::Event<SoundType>& StopSomeSoundNow();
    static engine::Event<>& StopAllSoundNow();
    static engine::Event<>& StopAllSoundWithoutMelodyNow();

    static bool CanPlayMusic();
    static void SetCanPlayMusic(bool on);
    static bool CanPlaySounds();
    static void SetCanPlaySounds(bool on);

    // Raisers: each raises its event only when it has subscribers.
    static void RaisePlayOnce(SoundType t);
    static void RaisePlayContinuous(SoundType t, std::function<bool()> condition);
    static void RaiseStop(SoundType t);
    static void RaiseStopAll();
    static void RaiseStopAllWithoutMelody();

  private:
    static engine::Routine WatchContinuous(engine::Ref<SoundManager> self, SoundType soundType,
                                           std::function<bool()> factor,
                                           engine::CancellationToken token);
    engine::CancellationToken cancellation_;
};

}  // namespace game
