/*
 * Reads and writes the sound list as JSON and finds the entry for a kind. The two play methods do
 * not use the list: they raise SoundManager's events, and the manager comes back through
 * GetConcreteSound for the clips.
 */
#include "game/audio/sounds_storage.h"

#include <fmt/format.h>

#include <stdexcept>

#include "game/audio/sound_manager.h"

namespace game {

void to_json(engine::Json& j, const SomeSound& s) {
    j = engine::Json{
        {"soundType", s.soundType}, {"soundVolume", s.soundVolume}, {"audioClip", s.audioClip}};
    // Left out when empty, which means the source falls back to its template's group.
    if (!s.mixerGroup.empty()) j["mixerGroup"] = s.mixerGroup;
}

void from_json(const engine::Json& j, SomeSound& s) {
    if (!j.is_object())
        throw std::runtime_error(fmt::format("a sound entry is an object, not {}", j.dump()));
    // Resets the entry first, so a field absent from the JSON gets its default and not an old
    // value.
    s = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "soundType")
            s.soundType = it->get<SoundType>();
        else if (key == "soundVolume")
            s.soundVolume = it->get<float>();
        else if (key == "audioClip")
            s.audioClip = it->get<std::vector<std::shared_ptr<engine::AudioClip>>>();
        else if (key == "mixerGroup")
            s.mixerGroup = it->get<std::string>();
        else
            throw std::runtime_error(fmt::format("a sound entry has no field '{}'", key));
    }
}

// With duplicate entries the first one wins. The pointer refers into someSounds and is valid only
// until that list changes.
const SomeSound* SoundsStorage::GetConcreteSound(SoundType soundType) const {
    for (const SomeSound& s : someSounds)
        if (s.soundType == soundType) return &s;
    return nullptr;
}

void SoundsStorage::SomeSoundPlay(SoundType soundType) const {
    SoundManager::RaisePlayOnce(soundType);
}

void SoundsStorage::SomeSoundPlayContinuous(SoundType soundType,
                                            std::function<bool()> factor) const {
    SoundManager::RaisePlayContinuous(soundType, std::move(factor));
}

void SoundsStorage::Reflect(engine::Reflector& r) {
    r.Field("someSounds", someSounds);
}

}  // namespace game
