/*
 * Turns named levels in decibels into one linear gain for a sound. Groups form a tree through
 * their parent names, and a lookup walks from a group up to its root, adding decibels on the way
 * and converting the sum once at the end. Levels are clamped to the same range whether they come
 * from a loaded asset or from a parameter set at run time, and a parameter change is pushed to the
 * audio system so that playing sounds follow it. Loading reports bad names and parent chains as
 * errors.
 */
#include "engine/audio/audio_mixer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/audio/audio_system.h"

namespace engine {

// Twenty decibels are a factor of ten in amplitude: -20 dB gives 0.1 and 20 dB gives 10. The upper
// limit applies to a summed level too, so two groups at 15 dB give 10, not about 31.6.
float DecibelsToGain(float decibels) {
    if (decibels <= kSilentDecibels) return 0.0f;
    return std::pow(10.0f, std::min(decibels, kMaxDecibels) / 20.0f);
}

const AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
    for (const auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

bool AudioMixer::HasGroup(std::string_view group) const {
    return FindGroup(group) != nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    bool found = false;
    for (auto& g : groups)
        if (!g.exposedAs.empty() && g.exposedAs == name) {
            g.volume = std::clamp(decibels, kSilentDecibels, kMaxDecibels);
            found = true;
        }
    // Several groups may share one exposed name, so the refresh waits until all of them hold the
    // new level.
    if (found)
        if (auto* sys = AudioSystem::Find()) sys->RefreshGains();
    return found;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    for (const auto& g : groups)
        if (!g.exposedAs.empty() && g.exposedAs == name) {
            decibels = g.volume;
            return true;
        }
    return false;
}

float AudioMixer::GroupGain(std::string_view group) const {
    float decibels = 0;
    const AudioMixerGroup* g = FindGroup(group);
    // Loading refuses cycles; the bound keeps a mixer edited in code safe too.
    for (size_t depth = 0; g && depth <= groups.size(); ++depth) {
        // A silent group silences everything below it. Summing alone would let a 20 dB child lift
        // a -80 dB parent to -60 dB, a gain of 0.001 instead of 0.
        if (g->volume <= kSilentDecibels) return 0.0f;
        decibels += g->volume;
        g = g->parent.empty() ? nullptr : FindGroup(g->parent);
    }
    return DecibelsToGain(decibels);
}

void AudioMixer::Reflect(Reflector& r) {
    r.Field("groups", groups);
    if (r.mode() != Reflector::Mode::Load) return;
    std::set<std::string> names;
    for (auto& g : groups) {
        if (g.name.empty()) r.AddError("field 'groups': a group without a name");
        if (!names.insert(g.name).second)
            r.AddError(fmt::format("field 'groups': two groups named '{}'", g.name));
        g.volume = std::clamp(g.volume, kSilentDecibels, kMaxDecibels);
    }
    for (const auto& g : groups) {
        if (!g.parent.empty() && !FindGroup(g.parent))
            r.AddError(fmt::format("field 'groups': group '{}' has an unknown parent '{}'", g.name,
                                   g.parent));
        const AudioMixerGroup* p = &g;
        // Without a cycle, a chain through N groups follows at most N - 1 parent links, so still
        // having a parent after N links proves a loop. With A and B as each other's parent, the
        // check stops at depth 2.
        for (size_t depth = 0; p && !p->parent.empty(); ++depth) {
            if (depth >= groups.size()) {
                r.AddError(fmt::format("field 'groups': group '{}' is its own ancestor", g.name));
                break;
            }
            p = FindGroup(p->parent);
        }
    }
}

}  // namespace engine

namespace nlohmann {

void adl_serializer<engine::AudioMixerGroup>::to_json(json& j, const engine::AudioMixerGroup& g) {
    j = json{
        {"name", g.name}, {"parent", g.parent}, {"volume", g.volume}, {"exposedAs", g.exposedAs}};
}

void adl_serializer<engine::AudioMixerGroup>::from_json(const json& j, engine::AudioMixerGroup& g) {
    if (!j.is_object())
        throw std::runtime_error(fmt::format("a mixer group is an object, not {}", j.dump()));
    // Starting from defaults gives omitted fields a known value: a group without a volume sits at
    // 0 dB, whatever g held before.
    g = {};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name")
            g.name = it->get<std::string>();
        else if (key == "parent")
            g.parent = it->get<std::string>();
        else if (key == "volume")
            g.volume = it->get<float>();
        else if (key == "exposedAs")
            g.exposedAs = it->get<std::string>();
        else
            throw std::runtime_error(fmt::format("a mixer group has no field '{}'", key));
    }
}

}  // namespace nlohmann
