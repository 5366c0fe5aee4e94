/*
 * Plays a clip by holding a pooled channel and a start time. Play takes the channel and hands the
 * clip to the audio system with the combined gain; from then on the end of a one-shot is worked
 * out from the clock and the clip's length, with no callback from the device. A one-shot that has
 * run out therefore keeps its channel number until Stop, a new Play or another source's claim on
 * the slot clears it. Changes of volume or routing are sent to the channel while the sound plays.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace engine {

void AudioSource::SetVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (isPlaying())
        if (auto* sys = AudioSystem::Find()) sys->SetGain(channel_, effectiveVolume());
}

void AudioSource::SetMixer(Ref<AudioMixer> m) {
    mixer_ = m;
    if (isPlaying())
        if (auto* sys = AudioSystem::Find()) sys->SetGain(channel_, effectiveVolume());
}

void AudioSource::SetGroup(std::string g) {
    group_ = std::move(g);
    if (isPlaying())
        if (auto* sys = AudioSystem::Find()) sys->SetGain(channel_, effectiveVolume());
}

float AudioSource::effectiveVolume() const {
    const AudioMixer* m = mixer_.Get();
    return volume_ * (m ? m->GroupGain(group_) : 1.0f);
}

void AudioSource::Play() {
    // Stopping first gives back the old channel, so a restart does not hold two, and a source
    // whose clip was cleared falls silent.
    Stop();
    if (!clip_) return;
    AudioSystem& sys = AudioSystem::Current();
    if (const AudioMixer* m = mixer_.Get(); m && !group_.empty() && !m->HasGroup(group_))
        Log::Warning("AudioSource on '{}': mixer '{}' has no group '{}'; playing at full gain",
                     gameObject() ? gameObject()->name() : std::string("?"), m->name(), group_);
    // The play keeps its own clip reference and loop flag, so SetClip or SetLoop during it affects
    // the next play, not this one.
    playing_ = clip_;
    playLoops_ = loop_;
    startTime_ = AudioSystem::Clock();
    channel_ = sys.AcquireChannel(*this);
    sys.Start(channel_, *playing_, playLoops_, effectiveVolume());
}

void AudioSource::Stop() {
    // Find rather than Current: stopping must not create an audio system.
    if (channel_ >= 0)
        if (auto* sys = AudioSystem::Find()) sys->ReleaseChannel(channel_, *this);
    channel_ = -1;
    playing_.reset();
}

bool AudioSource::isPlaying() const {
    if (!playing_ || channel_ < 0) return false;
    if (playLoops_) return true;
    if (!Runtime::HasCurrent()) return false;
    // The same 10 us tolerance as the engine's timed waits, so that a clip of
    // 0.1 s ends on the frame whose clock reads 0.1 s after fixed 0.02 s steps.
    return AudioSystem::Clock() - startTime_ < playing_->length() - 1e-5f;
}

float AudioSource::time() const {
    if (!isPlaying()) return 0;
    const float t = AudioSystem::Clock() - startTime_;
    const float len = playing_->length();
    // 2.5 s into a looping clip of 1 s reads 0.5. The length check keeps fmod from dividing by
    // zero, which would give NaN.
    return playLoops_ && len > 0 ? std::fmod(t, len) : t;
}

void AudioSource::Reflect(Reflector& r) {
    r.Field("clip", clip_);
    r.Field("volume", volume_);
    r.Field("loop", loop_);
    r.Field("mixer", mixer_);
    r.Field("group", group_);
    if (r.mode() == Reflector::Mode::Load) volume_ = std::clamp(volume_, 0.0f, 1.0f);
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    Stop();
}

}  // namespace engine
