#pragma once
// The audio of one runtime: the output device, the clip library and the pool of
// mixer channels that audio sources play on. Created on first use (the first
// clip loaded or source played), which opens the device; destroyed with the
// runtime, which stops every channel and closes it.
//
// Without an output device (no sound card, a driver that fails, or a second
// runtime while another holds the device) everything still works silently:
// clips load with their lengths, sources play and stop, and whether a source is
// playing follows its clip's length on the engine's real clock, exactly as with
// a device. The device never decides that, so fixed-step runs repeat.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace engine {

class AudioSource;

// The device is opened in exactly this format (SDL's audio thread converts to
// what the hardware takes), so clips written in it play from their own samples
// with nothing to convert at load time. The defaults are the format the game's
// sound synthesizer writes.
struct AudioDeviceDef {
    int frequency = 22050;   // [Units: Hz] output rate of the device
    int channels = 1;        // output channels of the device
    int bufferFrames = 512;  // device buffer, in sample frames (about 23 ms at the default rate)
};

class AudioSystem : public Runtime::Service {
  public:
    AudioSystem();
    ~AudioSystem() override;

    // The system of the current runtime, created (and the device opened) on first use.
    static AudioSystem& Current();
    // The current runtime's system if it exists; never creates one.
    static AudioSystem* Find();
    // Output device settings for systems created from now on.
    static void SetDeviceDef(const AudioDeviceDef& def);

    bool deviceOpen() const { return open_; }
    // Why there is no device ("" while one is open).
    const std::string& deviceError() const { return deviceError_; }

    // ---- clips ----
    // The clip `name` from content/sounds/NAME.wav (or one added below under that
    // name), loaded on first use and kept until UnloadClip or the end of the
    // runtime. nullptr when the file is missing or malformed: `error` (when given)
    // gets one message naming the file, which is also logged as an error.
    std::shared_ptr<AudioClip> LoadClip(std::string_view name, std::string* error = nullptr);
    // Decodes WAV file bytes into a clip kept under `name` (replacing an earlier
    // one of that name). nullptr, logged, when the bytes are not a WAV file.
    std::shared_ptr<AudioClip> AddClip(std::string name, std::span<const uint8_t> wav,
                                       std::string* error = nullptr);
    // A clip made from 16-bit PCM samples (interleaved when `channels` is 2), kept
    // under `name`. [Limit: frequency > 0, channels 1..2]
    std::shared_ptr<AudioClip> AddClip(std::string name, std::span<const int16_t> samples,
                                       int frequency, int channels = 1);
    // The kept clip of that name, or nullptr; never reads a file.
    std::shared_ptr<AudioClip> FindClip(std::string_view name) const;
    // Forgets the clip; holders keep their copy, playing on until they stop.
    void UnloadClip(std::string_view name);
    // A clip in the device's format plays from its own samples. One in another
    // rate or layout is converted when it first plays, not when it loads (so
    // loading stays cheap). Either way the device-format samples are kept for
    // the whole process, keyed by the file's bytes and the device format: a
    // later load of the same data into the same format (by this runtime or a
    // later one) reuses them. Samples no clip plays from are let go, oldest
    // first, beyond kConvertedCacheBytes.
    static constexpr size_t kConvertedCacheBytes = size_t{96} << 20;
    // [Units: bytes] converted samples kept now (those in use included).
    static size_t ConvertedCacheBytes();

    // ---- pause ----
    // Paused: every channel holds where it is (sounds started meanwhile wait
    // too) and the sources' clock stands, so they end on time after the resume.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // [Units: s] the sources' clock: real time less the time spent paused.
    static float Clock();

    // ---- channels ----
    // Mixer channels in the pool (grown on demand, never shrunk) and in use now.
    int channelCount() const { return static_cast<int>(slots_.size()); }
    int channelsInUse() const;

  private:
    friend class AudioSource;
    friend class AudioMixer;
    struct Slot {
        Ref<AudioSource> owner;
    };
    // A free channel for `source` (ended voices are reclaimed first).
    int AcquireChannel(AudioSource& source);
    void ReleaseChannel(int channel, const AudioSource& source);
    void Start(int channel, AudioClip& clip, bool loop, float gain);
    void SetGain(int channel, float gain);
    // Re-applies every playing source's volume (after a mixer change).
    void RefreshGains();
    std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> wav,
                                      std::string& error);
    // Converts a clip that is not in the device's format (on its first play).
    void LoadIntoDevice(AudioClip& clip);
    void Open();
    void Close();

    bool open_ = false;
    bool paused_ = false;
    float pausedAt_ = 0;     // [Units: s] unscaled time of the pause
    float pausedTotal_ = 0;  // [Units: s] time spent paused before it
    bool ownsSdlAudio_ = false;
    int deviceFrequency_ = 0;  // the open device's format, for the converted-clip cache
    uint16_t deviceFormat_ = 0;
    int deviceChannels_ = 0;
    std::string deviceError_;
    int mixerChannels_ = 0;  // channels allocated in SDL_mixer
    std::vector<Slot> slots_;
    std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> clips_;
    std::vector<std::weak_ptr<AudioClip>> made_;  // every clip with a device chunk
};

}  // namespace engine
