#pragma once
// A mixer: named groups of audio, each with a volume in decibels and an optional
// parent group whose volume adds to it. A group may be exposed as a float
// parameter under a name, which SetFloat / GetFloat read and write at run time
// ("Music", "Sound"). -80 dB is silence. Audio sources pick their group by name.
//
// A mixer is a data asset (content/assets/NAME.json):
//   {"type": "AudioMixer", "groups": [
//      {"name": "Master"},
//      {"name": "Music", "parent": "Master", "volume": -4, "exposedAs": "Music"},
//      {"name": "Sound", "parent": "Master", "exposedAs": "Sound"}]}
// Values set at run time live as long as the asset, i.e. the runtime.

#include <string>
#include <string_view>
#include <vector>

#include "engine/serial/asset.h"

namespace engine {

inline constexpr float kSilentDecibels = -80.0f;
inline constexpr float kMaxDecibels = 20.0f;

// Linear gain of a level in decibels: 1 at 0 dB, 0 at -80 dB and below.
float DecibelsToGain(float decibels);

struct AudioMixerGroup {
    std::string name;       // unique in its mixer, not empty
    std::string parent;     // "" for a top group; else another group's name
    float volume = 0;       // [Units: dB] [Range: -80..20]
    std::string exposedAs;  // parameter name, "" when not exposed
};

class AudioMixer : public Asset {
  public:
    std::vector<AudioMixerGroup> groups;

    // Sets the exposed parameter `name` to `decibels` (clamped to -80..20) and
    // applies it at once to the sources playing through it. False, nothing changed,
    // when no group is exposed under that name.
    bool SetFloat(std::string_view name, float decibels);
    // The exposed parameter's value; false (value untouched) when there is none.
    bool GetFloat(std::string_view name, float& decibels) const;

    bool HasGroup(std::string_view group) const;
    // Linear gain of `group` with its parents'. 1 for "" or an unknown group.
    float GroupGain(std::string_view group) const;

    // Refuses duplicate or empty names, unknown parents and cycles.
    void Reflect(Reflector& r) override;

  private:
    const AudioMixerGroup* FindGroup(std::string_view name) const;
};

}  // namespace engine

namespace nlohmann {
template <>
struct adl_serializer<engine::AudioMixerGroup> {
    static void to_json(json& j, const engine::AudioMixerGroup& g);
    static void from_json(const json& j, engine::AudioMixerGroup& g);
};
}  // namespace nlohmann
