#pragma once
// A component that plays one clip at a time on a mixer channel taken from the
// AudioSystem's pool. Its loudness is its own volume times the gain of the mixer
// group it is routed through (engine/audio/audio_mixer.h).
//
// Whether it is playing is decided on the engine's real clock: a one-shot play
// lasts exactly its clip's length from the real time Play was called, with or
// without an output device; a looping play lasts until Stop. Disabling or
// destroying the component stops it.
//
// Stored fields: "clip" (clip name or null), "volume", "loop", "mixer" (an
// AudioMixer asset, {"asset": "NAME"}, or null) and "group" (a group of that mixer).

#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {

class AudioSource : public Component {
  public:
    // May be empty: Play then plays nothing. A new clip takes effect at the next Play.
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }  // [Range: 0..1]
    void SetVolume(float v);                  // applies at once to a playing sound
    // Read when Play is called: a play started looping loops until Stop.
    bool loop() const { return loop_; }
    void SetLoop(bool on) { loop_ = on; }
    // Routing: the group `group` of `mixer`. No mixer, or group "", is full gain.
    const Ref<AudioMixer>& mixer() const { return mixer_; }
    void SetMixer(Ref<AudioMixer> m);
    const std::string& group() const { return group_; }
    void SetGroup(std::string g);

    // Starts the clip from its beginning (a playing sound restarts).
    void Play();
    void Stop();
    bool isPlaying() const;
    // [Units: s] position in the clip of the current play; 0 when not playing.
    float time() const;
    // The pooled mixer channel while playing, else -1.
    int channel() const { return isPlaying() ? channel_ : -1; }
    // volume() times the group's gain: what reaches the output. [Range: 0..1]
    float effectiveVolume() const;

    void Reflect(Reflector& r) override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class AudioSystem;
    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    bool loop_ = false;
    Ref<AudioMixer> mixer_;
    std::string group_;

    // the current play
    std::shared_ptr<AudioClip> playing_;
    bool playLoops_ = false;
    float startTime_ = 0;  // [Units: s] real time of Play
    int channel_ = -1;
};

}  // namespace engine
