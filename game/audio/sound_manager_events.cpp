/*
 * Holds the process-wide side of the sound player: five events and two permission switches, shared
 * by every requester and independent of whether a manager exists. A raiser passes its request to
 * the subscribed handlers, which read the switches themselves, so raising an event does not check
 * permission.
 */
#include "game/audio/sound_manager.h"

namespace game {

namespace {
bool g_music = true;
bool g_sounds = true;
}  // namespace

// Each event is a function-local static, built on first use, so code that runs during static
// initialisation can already subscribe.
engine::Event<SoundType>& SoundManager::PlaySomeSoundOnce() {
    static engine::Event<SoundType> e;
    return e;
}
engine::Event<SoundType, std::function<bool()>>& SoundManager::PlaySomeSoundContinuous() {
    static engine::Event<SoundType, std::function<bool()>> e;
    return e;
}
engine::Event<SoundType>& SoundManager::StopSomeSoundNow() {
    static engine::Event<SoundType> e;
    return e;
}
engine::Event<>& SoundManager::StopAllSoundNow() {
    static engine::Event<> e;
    return e;
}
engine::Event<>& SoundManager::StopAllSoundWithoutMelodyNow() {
    static engine::Event<> e;
    return e;
}

bool SoundManager::CanPlayMusic() {
    return g_music;
}
// Raises no event: a running continuous watch notices the change at its next check.
void SoundManager::SetCanPlayMusic(bool on) {
    g_music = on;
}
bool SoundManager::CanPlaySounds() {
    return g_sounds;
}
void SoundManager::SetCanPlaySounds(bool on) {
    g_sounds = on;
}

void SoundManager::RaisePlayOnce(SoundType t) {
    if (PlaySomeSoundOnce().HasSubscribers()) PlaySomeSoundOnce().Invoke(t);
}
void SoundManager::RaisePlayContinuous(SoundType t, std::function<bool()> condition) {
    if (PlaySomeSoundContinuous().HasSubscribers())
        PlaySomeSoundContinuous().Invoke(t, std::move(condition));
}
void SoundManager::RaiseStop(SoundType t) {
    if (StopSomeSoundNow().HasSubscribers()) StopSomeSoundNow().Invoke(t);
}
void SoundManager::RaiseStopAll() {
    if (StopAllSoundNow().HasSubscribers()) StopAllSoundNow().Invoke();
}
void SoundManager::RaiseStopAllWithoutMelody() {
    if (StopAllSoundWithoutMelodyNow().HasSubscribers()) StopAllSoundWithoutMelodyNow().Invoke();
}

}  // namespace game
