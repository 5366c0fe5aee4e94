/*
 * Frees a clip's mixer chunk, works out its length, and converts clip pointers to and from JSON
 * names through the current AudioSystem.
 */
#include "engine/audio/audio_clip.h"

#include <fmt/format.h>

#include <SDL_mixer.h>

#include <stdexcept>

#include "engine/audio/audio_system.h"

namespace engine {

AudioClip::AudioClip(std::string name, int frequency, int channels, int64_t frames)
    : name_(std::move(name)), frequency_(frequency), channels_(channels), frames_(frames) {}

AudioClip::~AudioClip() {
    // Runs before the members are destroyed, so samples_ outlives the chunk that plays from it.
    if (chunk_) Mix_FreeChunk(chunk_);
}

float AudioClip::length() const {
    // 22050 frames at 44100 Hz give 0.5 s.
    return frequency_ > 0 ? static_cast<float>(static_cast<double>(frames_) / frequency_) : 0.0f;
}

}  // namespace engine

namespace nlohmann {

void adl_serializer<std::shared_ptr<engine::AudioClip>>::to_json(
    json& j, const std::shared_ptr<engine::AudioClip>& c) {
    j = c ? json(c->name()) : json(nullptr);
}

void adl_serializer<std::shared_ptr<engine::AudioClip>>::from_json(
    const json& j, std::shared_ptr<engine::AudioClip>& c) {
    if (j.is_null()) {
        c.reset();
        return;
    }
    if (!j.is_string())
        throw std::runtime_error(fmt::format("a clip is written as its name, not {}", j.dump()));
    std::string error;
    // On failure the caller's pointer has already been replaced by null when the exception leaves.
    c = engine::AudioSystem::Current().LoadClip(j.get<std::string>(), &error);
    if (!c) throw std::runtime_error(error);
}

}  // namespace nlohmann
