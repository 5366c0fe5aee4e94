/*
 * Connects clips and sources to SDL_mixer. WAV bytes are decoded to learn a clip's length; with a
 * device open, the clip then gets samples in the device's format, at once if they are cached or
 * already match, otherwise at its first play. Those samples sit in a process-wide cache and are
 * shared by reference, so a chunk must not outlive the samples it points into. Slot indices double
 * as SDL_mixer channel numbers, and a slot is taken only while its owner points back at it and is
 * still playing by the pause-adjusted clock.
 */
#include "engine/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/serial/content.h"

namespace engine {

namespace {

AudioDeviceDef g_deviceDef;
// SDL_mixer has one device and one channel table per process: one system at a
// time owns them, any other runs silently.
const AudioSystem* g_deviceOwner = nullptr;

constexpr int kChannelBatch = 16;

// MIX_MAX_VOLUME is 128, so a gain of 0.5 gives 64. Gains above 1 are cut to 128: a boosted group
// can make up for a low source volume, but cannot make a clip louder than its own samples.
int ToMixVolume(float gain) {
    return static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Lowest byte first, as WAV requires, whatever the byte order of the machine: 22050 (0x5622) in 4
// bytes is written 22 56 00 00.
void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> MakeWav(std::span<const int16_t> samples, int frequency, int channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out the 8 bytes of the tag and the size itself. For 100 mono samples
    // the data is 200 bytes, this field 236 and the whole file 244.
    PutLE(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(out, 16, 4);
    PutLE(out, 1, 2);  // PCM
    PutLE(out, static_cast<uint32_t>(channels), 2);
    PutLE(out, static_cast<uint32_t>(frequency), 4);
    // Bytes per second, then bytes per frame: 44100 and 2 for mono at 22050 Hz.
    PutLE(out, static_cast<uint32_t>(frequency * channels * 2), 4);
    PutLE(out, static_cast<uint32_t>(channels * 2), 2);
    PutLE(out, 16, 2);
    tag("data");
    PutLE(out, dataBytes, 4);
    for (int16_t s : samples) PutLE(out, static_cast<uint16_t>(s), 2);
    return out;
}

// The converted samples of every clip loaded into a device format, for the
// process (see AudioSystem::kConvertedCacheBytes). Main thread only, like the
// systems that use it; the lock only keeps it sound if that ever changes.
class ConvertedCache {
  public:
    // The device format belongs to the key because the same file converts to different samples for
    // another rate, format or channel count.
    struct Key {
        uint64_t fingerprint;  // of the WAV file's bytes
        size_t fileBytes;
        int frequency;
        uint16_t format;
        int channels;
        bool operator==(const Key&) const = default;
    };
    using Samples = std::shared_ptr<const std::vector<uint8_t>>;

    static ConvertedCache& Get() {
        static ConvertedCache cache;
        return cache;
    }

    Samples Find(const Key& key) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (!(it->key == key)) continue;
            // The most recently used last: the oldest go first.
            entries_.splice(entries_.end(), entries_, it);
            // splice moves the list node without copying the entry, so the match is now the last
            // element.
            return entries_.back().samples;
        }
        return nullptr;
    }

    // Does not look for an existing entry, so callers try Find first. They also keep their own
    // reference across the call, which stops the trim from dropping the samples just added, even
    // when the cache is over its bound.
    void Add(const Key& key, Samples samples) {
        std::lock_guard lock(mutex_);
        bytes_ += samples->size();
        entries_.push_back({key, std::move(samples)});
        TrimLocked();
    }

    void Trim() {
        std::lock_guard lock(mutex_);
        TrimLocked();
    }

    size_t Bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  private:
    struct Entry {
        Key key;
        Samples samples;
    };
    // Lets go of samples no clip plays from, oldest first, while over the bound.
    void TrimLocked() {
        // The total can stay above the bound when the remaining entries are all in use; dropping
        // those would free no memory, since the clips hold them too.
        for (auto it = entries_.begin();
             it != entries_.end() && bytes_ > AudioSystem::kConvertedCacheBytes;) {
            // A count of 1 is the cache's own reference; more means a clip or a caller still holds
            // the samples.
            if (it->samples.use_count() > 1) {
                ++it;
                continue;
            }
            bytes_ -= it->samples->size();
            it = entries_.erase(it);
        }
    }
    std::mutex mutex_;
    std::list<Entry> entries_;
    size_t bytes_ = 0;
};

// FNV-1a over the file's bytes, eight at a time (the music runs to megabytes):
// equal files give equal keys, and a file changed under the same name gives
// another.
uint64_t Fingerprint(std::span<const uint8_t> bytes) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        // The span may start at any address, so the word is copied out instead of read through a
        // cast pointer, which could be misaligned.
        std::memcpy(&word, bytes.data() + i, 8);
        h ^= word;
        h *= 1099511628211ull;
    }
    // The last 0 to 7 bytes go in one at a time: 19 bytes are hashed as two words and three single
    // bytes.
    for (; i < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    return h ^ bytes.size();
}

// SDL's audio shutdown waits for its device-watching thread, about a tenth of a
// second with ALSA. After a device failed to open, the process keeps one hold
// on the subsystem to the end instead, so that no runtime waits for it.
bool g_heldAfterFailure = false;

// A chunk that plays from `samples` without owning them (the clip keeps them).
Mix_Chunk* PlayFrom(const ConvertedCache::Samples& samples) {
    // SDL_mixer marks such a chunk as not owning its buffer, so Mix_FreeChunk releases the chunk
    // alone and leaves the shared samples. The const_cast is needed because the call takes a
    // non-const pointer.
    return Mix_QuickLoad_RAW(const_cast<Uint8*>(samples->data()),
                             static_cast<Uint32>(samples->size()));
}

}  // namespace

size_t AudioSystem::ConvertedCacheBytes() {
    return ConvertedCache::Get().Bytes();
}

AudioSystem::AudioSystem() {
    Open();
}

AudioSystem::~AudioSystem() {
    Close();
}

AudioSystem& AudioSystem::Current() {
    return Runtime::Current().GetService<AudioSystem>();
}

AudioSystem* AudioSystem::Find() {
    return Runtime::HasCurrent() ? Runtime::Current().FindService<AudioSystem>() : nullptr;
}

void AudioSystem::SetDeviceDef(const AudioDeviceDef& def) {
    g_deviceDef = def;
}

void AudioSystem::Open() {
    // Checked before any SDL call, so a second system changes neither the subsystem count nor the
    // device of the first. It keeps open_ false, and the other methods then skip their device
    // work.
    if (g_deviceOwner) {
        deviceError_ = "another runtime holds the output device";
        Log::Warning("Audio: {}; this runtime's sounds are silent", deviceError_);
        return;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        deviceError_ = SDL_GetError();
        Log::Warning("Audio: no output device ({}); sounds are silent", deviceError_);
        return;
    }
    ownsSdlAudio_ = true;
    const AudioDeviceDef& d = g_deviceDef;
    // No format changes allowed: SDL converts to the hardware on its own thread.
    if (Mix_OpenAudioDevice(d.frequency, MIX_DEFAULT_FORMAT, d.channels, d.bufferFrames, nullptr,
                            0) != 0) {
        deviceError_ = Mix_GetError();
        Log::Warning("Audio: the output device did not open ({}); sounds are silent", deviceError_);
        // SDL counts each successful init. The first failure leaves its count in place as the
        // hold, and later failures give theirs back, so three failed opens leave one count, not
        // three.
        if (g_heldAfterFailure)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);  // only drops this runtime's count
        g_heldAfterFailure = true;
        ownsSdlAudio_ = false;
        return;
    }
    open_ = true;
    g_deviceOwner = this;
    mixerChannels_ = Mix_AllocateChannels(kChannelBatch);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // Asks for the format actually opened, because the cache keys and the test for a direct match
    // must describe the real device, not the request.
    Mix_QuerySpec(&freq, &format, &channels);
    deviceFrequency_ = freq;
    deviceFormat_ = format;
    deviceChannels_ = channels;
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::Info("Audio: device open ({} driver, {} Hz, {} channels)", driver ? driver : "?", freq,
              channels);
}

void AudioSystem::Close() {
    if (!open_) return;
    // Voices are halted before the chunks they read from are freed.
    Mix_HaltChannel(-1);
    // Chunks belong to the device: free them now, while it is open, even for
    // clips that outlive this runtime (they go on as silent clips).
    for (auto& weak : made_)
        if (auto clip = weak.lock()) {
            // The chunk goes before the samples it points into.
            if (clip->chunk_) Mix_FreeChunk(clip->chunk_);
            clip->chunk_ = nullptr;
            clip->samples_.reset();
            clip->pendingWav_.reset();
        }
    made_.clear();
    // Trimmed after the clips have let go of their samples: until then these count as in use and
    // could not be dropped.
    ConvertedCache::Get().Trim();
    Mix_CloseAudio();
    if (ownsSdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSdlAudio_ = false;
    open_ = false;
    if (g_deviceOwner == this) g_deviceOwner = nullptr;
}

std::shared_ptr<AudioClip> AudioSystem::Decode(std::string name, std::span<const uint8_t> wav,
                                               std::string& error) {
    // SDL takes the size as an int, so a larger file would not survive the cast below.
    if (wav.size() > static_cast<size_t>(INT32_MAX)) {
        error = "the file is too large";
        return nullptr;
    }
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 bytes = 0;
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    // The 1 makes SDL close rw on success and failure alike. The decoded buffer is separate and
    // has to be released with SDL_FreeWAV on each path after this.
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &bytes)) {
        error = fmt::format("not a readable WAV file ({})", SDL_GetError());
        return nullptr;
    }
    // One frame holds a sample for every channel: 4 bytes in 16-bit stereo. In 16-bit mono, 44100
    // bytes are 22050 frames, one second at 22050 Hz.
    const int frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    if (frameBytes <= 0 || spec.freq <= 0) {
        SDL_FreeWAV(buffer);
        error = "a WAV file without samples";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(std::move(name), spec.freq, spec.channels,
                                            static_cast<int64_t>(bytes / frameBytes));
    // Without a device the clip keeps just its name, rate, channels and length, which is enough
    // for sources to time a play.
    if (open_) {
        const uint64_t fingerprint = Fingerprint(wav);
        const ConvertedCache::Key key{fingerprint, wav.size(), deviceFrequency_, deviceFormat_,
                                      deviceChannels_};
        ConvertedCache& cache = ConvertedCache::Get();
        // samples stays in scope through the else branches, where it is null and free to be
        // assigned.
        if (auto samples = cache.Find(key)) {
            // PlayFrom must come before the move, which leaves samples empty. The same order holds
            // in the other places that set a chunk.
            clip->chunk_ = PlayFrom(samples);
            clip->samples_ = std::move(samples);
        } else if (spec.freq == deviceFrequency_ && spec.format == deviceFormat_ &&
                   spec.channels == deviceChannels_ && bytes > 0) {
            samples = std::make_shared<const std::vector<uint8_t>>(buffer, buffer + bytes);
            cache.Add(key, samples);
            clip->chunk_ = PlayFrom(samples);
            clip->samples_ = std::move(samples);
        } else {
            // The span belongs to the caller and may be gone by the first play, so the clip takes
            // its own copy of the file bytes.
            clip->pendingWav_ =
                std::make_shared<const std::vector<uint8_t>>(wav.begin(), wav.end());
            clip->pendingFingerprint_ = fingerprint;
        }
        if (!clip->chunk_ && !clip->pendingWav_)
            Log::Warning("Audio: clip '{}' did not load into the device ({}); it plays silently",
                         clip->name(), Mix_GetError());
        // Dropping expired entries here keeps the list from growing as clips are loaded and
        // unloaded.
        std::erase_if(made_, [](const std::weak_ptr<AudioClip>& w) { return w.expired(); });
        // Clips still waiting for conversion are listed too, since they may get a chunk later that
        // Close has to free. The references are weak, so the list keeps no clip alive.
        made_.push_back(clip);
    }
    SDL_FreeWAV(buffer);
    return clip;
}

void AudioSystem::LoadIntoDevice(AudioClip& clip) {
    // The move empties pendingWav_, so conversion is tried once. After a failure the clip has
    // neither chunk nor pending bytes, and later plays stay silent without trying again. The
    // caller must make sure pendingWav_ is set.
    const std::shared_ptr<const std::vector<uint8_t>> wav = std::move(clip.pendingWav_);
    const ConvertedCache::Key key{clip.pendingFingerprint_, wav->size(), deviceFrequency_,
                                  deviceFormat_, deviceChannels_};
    ConvertedCache& cache = ConvertedCache::Get();
    // Looked up again because another clip with the same bytes may have been converted since this
    // one was loaded.
    if (auto samples = cache.Find(key)) {
        clip.chunk_ = PlayFrom(samples);
        clip.samples_ = std::move(samples);
        return;
    }
    // SDL_mixer converts to the device's rate and format as it loads.
    Mix_Chunk* loaded =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(wav->data(), static_cast<int>(wav->size())), 1);
    if (loaded && loaded->abuf && loaded->alen > 0) {
        // Copied out of SDL_mixer's chunk so that the samples can stay in the cache after the
        // device closes and be shared by several clips.
        auto samples =
            std::make_shared<const std::vector<uint8_t>>(loaded->abuf, loaded->abuf + loaded->alen);
        Mix_FreeChunk(loaded);
        cache.Add(key, samples);
        clip.chunk_ = PlayFrom(samples);
        clip.samples_ = std::move(samples);
    } else {
        clip.chunk_ = loaded;
    }
    if (!clip.chunk_)
        Log::Warning("Audio: clip '{}' did not load into the device ({}); it plays silently",
                     clip.name(), Mix_GetError());
}

std::shared_ptr<AudioClip> AudioSystem::LoadClip(std::string_view name, std::string* error) {
    // The library comes first, so a clip added under this name is returned without looking for a
    // file.
    if (auto found = FindClip(name)) return found;
    std::string message;
    std::shared_ptr<AudioClip> clip;
    // The name becomes part of the path as it stands, so it is checked before the path is built.
    if (!Content::IsValidName(name)) {
        message = fmt::format("'{}' is not a clip name", name);
    } else {
        const std::string path = fmt::format("{}/sounds/{}.wav", Content::root(), name);
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            message = fmt::format("{}: cannot be read", path);
        } else {
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
            clip = Decode(std::string(name), bytes, message);
            if (!clip) message = fmt::format("{}: {}", path, message);
        }
    }
    // Failures are not remembered: the next call with this name tries the file again.
    if (!clip) {
        Log::Error("Audio: {}", message);
        if (error) *error = message;
        return nullptr;
    }
    clips_[std::string(name)] = clip;
    return clip;
}

std::shared_ptr<AudioClip> AudioSystem::AddClip(std::string name, std::span<const uint8_t> wav,
                                                std::string* error) {
    std::string message;
    // The name is passed as a copy because it is still needed for the message or the map key. When
    // decoding fails, a clip already kept under that name stays.
    auto clip = Decode(name, wav, message);
    if (!clip) {
        message = fmt::format("clip '{}': {}", name, message);
        Log::Error("Audio: {}", message);
        if (error) *error = message;
        return nullptr;
    }
    clips_[std::move(name)] = clip;
    return clip;
}

std::shared_ptr<AudioClip> AudioSystem::AddClip(std::string name, std::span<const int16_t> samples,
                                                int frequency, int channels) {
    if (frequency <= 0 || channels < 1 || channels > 2) {
        Log::Error("Audio: clip '{}': {} Hz with {} channels cannot be played", name, frequency,
                   channels);
        return nullptr;
    }
    // Wrapping the samples as a WAV file sends them through the same decoding, caching and
    // conversion as loaded files.
    const std::vector<uint8_t> wav = MakeWav(samples, frequency, channels);
    return AddClip(std::move(name), wav);
}

std::shared_ptr<AudioClip> AudioSystem::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void AudioSystem::UnloadClip(std::string_view name) {
    auto it = clips_.find(name);
    if (it != clips_.end()) clips_.erase(it);
}

int AudioSystem::channelsInUse() const {
    int n = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const AudioSource* s = slots_[i].owner.Get();
        // A finished one-shot still owns its slot until someone reuses it, so ownership alone
        // would count too many.
        if (s && s->channel_ == static_cast<int>(i) && s->isPlaying()) ++n;
    }
    return n;
}

// Takes the lowest slot that is free or whose sound has run out, and adds a slot when all are
// busy. The caller stores the returned number in its channel_; until it does, the slot does not
// count as taken.
int AudioSystem::AcquireChannel(AudioSource& source) {
    for (size_t i = 0; i < slots_.size(); ++i) {
        AudioSource* owner = slots_[i].owner.Get();
        const int ch = static_cast<int>(i);
        if (owner && owner->channel_ == ch && owner->isPlaying()) continue;
        // Free, or its one-shot has run out: reuse it.
        if (owner && owner->channel_ == ch) owner->channel_ = -1;
        // The clock decides that a one-shot has ended, and the device may still be playing its
        // tail; halting keeps that out of the new sound.
        if (open_) Mix_HaltChannel(ch);
        slots_[i].owner = Ref<AudioSource>(&source);
        return ch;
    }
    slots_.push_back(Slot{Ref<AudioSource>(&source)});
    const int ch = static_cast<int>(slots_.size()) - 1;
    // Slots grow one by one, mixer channels in batches: with 16 allocated, the 17th slot raises
    // them to 32.
    if (open_ && ch >= mixerChannels_)
        mixerChannels_ = Mix_AllocateChannels(mixerChannels_ + kChannelBatch);
    return ch;
}

void AudioSystem::ReleaseChannel(int channel, const AudioSource& source) {
    if (channel < 0 || channel >= static_cast<int>(slots_.size())) return;
    // The slot may have passed to another source since; a late release must not cut off that
    // source's sound.
    if (slots_[channel].owner.Get() != &source) return;
    if (open_) Mix_HaltChannel(channel);
    slots_[channel].owner.Reset();
}

void AudioSystem::Start(int channel, AudioClip& clip, bool loop, float gain) {
    if (open_ && !clip.chunk_ && clip.pendingWav_) LoadIntoDevice(clip);
    // Returning here makes the play silent, not failed: the source still counts as playing until
    // its clip's length has passed.
    if (!open_ || !clip.chunk_ || channel >= mixerChannels_) return;
    // Set before the start, so the first samples are not heard at the volume of the channel's
    // previous sound.
    Mix_Volume(channel, ToMixVolume(gain));
    // The last argument is the number of repeats: -1 loops without end, 0 plays once.
    if (Mix_PlayChannel(channel, clip.chunk_, loop ? -1 : 0) < 0)
        Log::Warning("Audio: clip '{}' did not start ({})", clip.name(), Mix_GetError());
    else if (paused_)
        Mix_Pause(channel);
}

void AudioSystem::SetPaused(bool paused) {
    // A repeated pause must not move pausedAt_, and a repeated resume must not add the same pause
    // twice.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused)
        pausedAt_ = Time::unscaledTime();
    else
        pausedTotal_ += Time::unscaledTime() - pausedAt_;
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

// Paused at 10 s and resumed at 13 s, the clock reads 10 throughout the pause and at the resume
// (13 - 3), then 12 at 15 s. It does not jump, so start times taken before the pause stay valid. A
// new system has no paused time, so creating one does not shift the clock either.
float AudioSystem::Clock() {
    const AudioSystem* sys = Find();
    if (!sys) return Time::unscaledTime();
    return (sys->paused_ ? sys->pausedAt_ : Time::unscaledTime()) - sys->pausedTotal_;
}

void AudioSystem::SetGain(int channel, float gain) {
    if (open_ && channel >= 0 && channel < mixerChannels_) Mix_Volume(channel, ToMixVolume(gain));
}

// Each gain is worked out afresh from the source's volume and its group chain, so a change to a
// parent group reaches sources routed to its children.
void AudioSystem::RefreshGains() {
    for (size_t i = 0; i < slots_.size(); ++i) {
        const AudioSource* s = slots_[i].owner.Get();
        if (s && s->channel_ == static_cast<int>(i) && s->isPlaying())
            SetGain(static_cast<int>(i), s->effectiveVolume());
    }
}

}  // namespace engine
