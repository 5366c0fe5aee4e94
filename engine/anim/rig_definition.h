#pragma once
// A figure's rig as data: bones (names, parents, rest poses), the primitive
// shapes that show them, and optionally a spring chain of sway bones. A rig is
// built into scene objects by BuildRig (rig_builder.h).
//
// Content form (JSON; lengths in metres, angles in degrees):
//   { "name": "Girl",
//     "figure": { ... },          // optional: the standard stick-figure bones (below)
//     "bones":   [ { "name": "Hair1", "parent": "Head", "position": [0, 0.3, -0.1],
//                    "rotation": [150, 0, 0] } ],
//     "visuals": [ { "bone": "Head", "shape": "sphere", "position": [0, 0.2, 0.1],
//                    "size": [0.1, 0.1, 0.1], "color": "#ffffff" },
//                  { "bone": "Hair1", "shape": "capsule", "from": [0, 0, 0],
//                    "to": [0, -0.2, 0], "radius": 0.03, "color": "#552200" } ],
//     "spring":  { "bones": ["Hair1", "Hair2"], "damping": 0.2, "elasticity": 0.06,
//                  "stiffness": 0.2, "gravity": [0, -2, 0], "endLength": 0.1,
//                  "enabled": false } }
//
// A visual is either placed ("position", "rotation", "size": the shape's full
// extent) or spans two points of its bone ("from", "to", "radius"; a capsule or
// cylinder along the segment). The parent "" is the rig's root object.
//
// The stick figure ("figure") makes 14 bones standing on the root's origin,
// facing +Z: Hips, Spine, Chest, Head, Left/RightUpperArm, Left/RightLowerArm,
// Left/RightHand, Left/RightUpperLeg, Left/RightLowerLeg. Limbs hang along their
// bone's -Y in the rest pose; a clip's rotation about X swings them (negative X
// forward for legs and arms).

#include <memory>
#include <string>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace engine {

enum class RigShape { Box, Sphere, Capsule, Cylinder };
constexpr auto EnumNamesOf(RigShape) {
    using enum RigShape;
    return EnumNames<RigShape>(
        "RigShape",
        {{Box, "Box"}, {Sphere, "Sphere"}, {Capsule, "Capsule"}, {Cylinder, "Cylinder"}});
}

struct RigBone {
    std::string name;
    std::string parent;  // "" is the root object
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
};

struct RigVisual {
    std::string bone;  // "" is the root object
    RigShape shape = RigShape::Capsule;
    Vec3 position{0, 0, 0};  // centre, in the bone's space [Units: m]
    Quat rotation{1, 0, 0, 0};
    Vec3 size{0.1f, 0.1f, 0.1f};  // full extent along the shape's axes [Units: m]
    Color color{};
};

struct RigSpring {
    std::vector<std::string>
        bones;                 // the sway bones; a bone whose parent is not listed roots a chain
    float damping = 0.2f;      // [Limit: 0..1] velocity lost per step
    float elasticity = 0.06f;  // [Limit: 0..1] pull toward the animated pose per step
    float stiffness = 0.2f;    // [Limit: 0..1] how little the chain may bend away
    Vec3 gravity{0, 0, 0};     // [Units: m/s^2]
    float endLength = 0.1f;    // [Units: m] length of a chain's last segment
    bool enabled = true;
};

// Proportions of the standard stick figure. [Units: m] unless noted.
struct StickFigureProportions {
    float upperLeg = 0.45f, lowerLeg = 0.45f;
    float hipWidth = 0.2f;
    float torso = 0.55f;  // hips to shoulders
    float neck = 0.08f;
    float headRadius = 0.16f;
    float shoulderWidth = 0.38f;
    float upperArm = 0.3f, lowerArm = 0.28f;
    float limbRadius = 0.045f;
    float torsoRadius = 0.07f;
    float handRadius = 0.055f;
    float footLength = 0.16f;
    float hunch = 0;      // [Units: deg] forward lean of the chest
    float armSpread = 8;  // [Units: deg] arms away from the body at rest
    bool eyes = true;     // two eyes on the face, so the facing reads from above
    Color bodyColor{0.1f, 0.1f, 0.1f, 1};
    Color limbColor{0.1f, 0.1f, 0.1f, 1};
    Color headColor{0.1f, 0.1f, 0.1f, 1};
    Color eyeColor{1, 1, 1, 1};
};

class RigDefinition {
  public:
    std::string name;
    std::vector<RigBone> bones;  // parents before children
    std::vector<RigVisual> visuals;
    bool hasSpring = false;
    RigSpring spring;

    int FindBone(std::string_view bone) const;  // -1 when there is none
    // Adds the stick figure's bones and visuals.
    void AddStickFigure(const StickFigureProportions& figure);
};

// Builds a rig from its content form; nullptr and `error` when malformed.
std::shared_ptr<RigDefinition> ParseRig(const Json& j, std::string& error);
// Reads a rig file; nullptr with an error log line when it cannot be read.
std::shared_ptr<RigDefinition> LoadRigFile(const std::string& path);

}  // namespace engine
