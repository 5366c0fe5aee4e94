#pragma once
// The states an Animator can be in, and its float parameters: a data asset
// shared by every animator that uses it.
//
// A state plays one clip, or a 1D blend of clips driven by a float parameter
// (thresholds ascending; a value between two thresholds mixes those two clips,
// a value outside them plays the nearest end). Blended clips play in step: all
// at the same fraction of their own length.
//
// Content form (JSON):
//   { "name": "Player", "defaultState": "Move", "parameters": { "MoveSpeed": 0 },
//     "states": [
//       { "name": "Move", "blend": { "parameter": "MoveSpeed", "motions": [
//           { "clip": "Idle", "threshold": 0 }, { "clip": "Run", "threshold": 8 } ] } },
//       { "name": "Dance", "clip": "Dance", "speed": 1.2 } ] }

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/reflect.h"

namespace engine {

struct BlendMotion {
    std::shared_ptr<const AnimationClip> clip;  // never null in a parsed controller
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  // the clip of a clip state
    std::string blendParameter;                 // the parameter of a blend state
    std::vector<BlendMotion> motions;           // a blend state's clips, thresholds ascending
    float speed = 1;                            // [Limit: >= 0] playback rate

    bool isBlend() const { return !motions.empty(); }
};

struct AnimatorParameter {
    std::string name;
    float defaultValue = 0;
};

class AnimatorController {
  public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    int defaultState = 0;  // index into `states`

    int FindState(std::string_view state) const;  // -1 when there is none
    int FindParameter(std::string_view parameter) const;
};

// Finds a clip by name for the parser; nullptr when unknown.
using ClipLookup = std::function<std::shared_ptr<const AnimationClip>(std::string_view)>;

// Builds a controller from its content form. Returns nullptr and sets `error`
// when the JSON is malformed or names a clip `clips` does not know.
std::shared_ptr<AnimatorController> ParseController(const Json& j, const ClipLookup& clips,
                                                    std::string& error);
// Reads a controller file; nullptr with an error log line when it cannot be read.
std::shared_ptr<AnimatorController> LoadControllerFile(const std::string& path,
                                                       const ClipLookup& clips);

}  // namespace engine
