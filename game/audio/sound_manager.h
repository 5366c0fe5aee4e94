#pragma once
// Sound requests. Nothing in the game calls the sound player directly: a
// requester raises one of these static events, and the sound player listens
// while it is enabled. A request with no listener is lost, never queued.
// MainMelody alone counts as music (CanPlayMusic); every other kind, the other
// melodies included, is a sound (CanPlaySounds).
//
// This header is the static side of the sound player: the player itself, a
// component that subscribes while enabled, is declared with it.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "game/audio/sound_type.h"

namespace game {

class SoundManager : public engine::Component {
  public:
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
};

}  // namespace game
