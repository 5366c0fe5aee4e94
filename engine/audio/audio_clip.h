#pragma once
// A decoded sound: PCM samples ready for the mixer, and the facts about them
// that do not depend on an output device (length, rate, channels). Clips are
// made by the AudioSystem (engine/audio/audio_system.h) and shared: sources and
// sound lists hold std::shared_ptr<AudioClip>. A clip keeps its length even
// where there is no output device, so playback state still follows it.
//
// In JSON (scene, template and asset fields) a clip is written by its name, the
// file name under content/sounds/ without ".wav": "door_open"; null is no clip.

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace engine {

class AudioClip {
  public:
    AudioClip(std::string name, int frequency, int channels, int64_t frames);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    float length() const;                         // [Units: s] [Limit: >= 0]
    int frequency() const { return frequency_; }  // [Units: Hz] of the source data
    int channels() const { return channels_; }    // 1 mono, 2 stereo
    int64_t frames() const { return frames_; }    // samples per channel
    // True while the clip's samples are loaded into an open output device (a
    // clip in another format than the device's is loaded when it first plays).
    bool loadedToDevice() const { return chunk_ != nullptr; }

  private:
    friend class AudioSystem;
    std::string name_;
    int frequency_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
    Mix_Chunk* chunk_ = nullptr;  // owned; freed by the system that made it, at the latest
    // The device-format samples chunk_ plays from, shared with the system's
    // cache of converted clips (chunk_ does not own them).
    std::shared_ptr<const std::vector<uint8_t>> samples_;
    // The WAV file of a clip waiting to be converted to the device's format,
    // with its fingerprint for the cache (empty once converted).
    std::shared_ptr<const std::vector<uint8_t>> pendingWav_;
    uint64_t pendingFingerprint_ = 0;
};

}  // namespace engine

namespace nlohmann {
template <>
struct adl_serializer<std::shared_ptr<engine::AudioClip>> {
    static void to_json(json& j, const std::shared_ptr<engine::AudioClip>& c);
    // Loads the named clip through the current runtime's AudioSystem; throws
    // std::runtime_error naming the file when it cannot be read.
    static void from_json(const json& j, std::shared_ptr<engine::AudioClip>& c);
};
}  // namespace nlohmann
