#pragma once
// A keyframed animation clip: per bone, rotation and optionally position (and
// scale) over time, a looping flag and named events at times. Clips are
// immutable once built and shared between every animator that plays them.
//
// Values are relative to the bone's rest pose: a rotation key R turns the bone
// to rest * R, a position key P moves it to rest + P, a scale key S scales it to
// rest * S (component-wise). One clip therefore drives every figure whose bones
// share the names, whatever its proportions.
//
// Content form (JSON; angles in degrees, applied Z, then X, then Y):
//   { "name": "Run", "length": 0.6, "loop": true, "interpolation": "cubic",
//     "bones": { "LeftUpperLeg": { "rotation": [[0, [-40, 0, 0]], [0.3, [35, 0, 0]]] },
//                "Hips": { "position": [[0, [0, 0, 0]], [0.15, [0, 0.05, 0]]] } },
//     "events": [ { "time": 0.5, "name": "AttackEvent" } ] }
// The bone "." (or "") is the animated object itself. A looping clip's tracks
// are closed: a track whose last key lies before the end gets its first value
// again at `length`.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace engine {

enum class Interpolation { Linear, Cubic };
constexpr auto EnumNamesOf(Interpolation) {
    using enum Interpolation;
    return EnumNames<Interpolation>("Interpolation", {{Linear, "Linear"}, {Cubic, "Cubic"}});
}

struct AnimationEvent {
    float time = 0;    // [Units: s] [Limit: 0..length]
    std::string name;  // the operation it calls on the animated object
};

// One bone's keys. Key times ascend; each channel may be empty.
struct BoneTrack {
    std::string bone;  // bone name; "" is the animated object itself
    std::vector<float> rotationTimes;
    std::vector<Quat> rotations;  // relative to the rest rotation
    std::vector<float> positionTimes;
    std::vector<Vec3> positions;  // offsets from the rest position [Units: m]
    std::vector<float> scaleTimes;
    std::vector<Vec3> scales;  // factors of the rest scale
};

// A bone's sampled value, relative to rest.
struct BoneSample {
    Quat rotation{1, 0, 0, 0};
    Vec3 position{0, 0, 0};
    Vec3 scale{1, 1, 1};
};

class AnimationClip {
  public:
    AnimationClip() = default;

    std::string name;
    float length = 1;  // [Units: s] [Limit: > 0]
    bool loop = true;
    Interpolation interpolation = Interpolation::Cubic;
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEvent> events;  // sorted by time

    // Samples track `index` at clip time `t` (wrapped into the clip when it
    // loops, clamped otherwise).
    BoneSample Sample(int index, float t) const;
    // Clip time of a play time: wrapped for a looping clip, clamped otherwise.
    float LocalTime(float t) const;
    int FindTrack(std::string_view bone) const;  // -1 when the clip has none

    // Sorts events, makes quaternion keys sign-consistent, closes looping
    // tracks. Call once after filling the fields by hand; the parser does it.
    void Finish();
};

// Builds a clip from its content form. Returns nullptr and sets `error` (which
// names the field) when the JSON is malformed.
std::shared_ptr<AnimationClip> ParseClip(const Json& j, std::string& error);
// Reads a clip file; nullptr with an error log line when it cannot be read.
std::shared_ptr<AnimationClip> LoadClipFile(const std::string& path);

}  // namespace engine
