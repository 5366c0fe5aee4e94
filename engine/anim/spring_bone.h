#pragma once
// Secondary motion: chains of sway bones (hair, a skirt) that lag behind the
// figure's movement and settle back onto their animated pose when it stops.
//
// The listed bones are simulated as points joined by rods of their rest
// lengths: a bone whose parent is not listed roots a chain and stays where its
// parent puts it; every other point swings, pulled back toward the pose the
// clips and its rest rotation give it. A bone without a listed child gets a tip
// `endLength` along its local -Y. Each frame, after the animators, the bones
// are turned to point along the simulated chain, in fixed steps of
// 1 / updateRate seconds of game time.
//
// Switched off (disabled), the bones go back to their rest rotations and the
// simulation sleeps; switched on, it starts from the animated pose at rest.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

struct SpringSettings {
    float damping = 0.2f;      // [Limit: 0..1] share of the velocity lost per step
    float elasticity = 0.06f;  // [Limit: 0..1] pull toward the animated pose per step
    float stiffness = 0.2f;    // [Limit: 0..1] 1: the chain cannot bend away from its pose
    Vec3 gravity{0, 0, 0};     // [Units: m/s^2] world space
    float endLength = 0.1f;    // [Units: m] [Limit: >= 0] tip past the last bone of a chain
    float updateRate = 60;     // [Units: steps/s] [Limit: > 0]
};

class SpringBone : public Component {
  public:
    SpringBone();
    // Stored fields: "bones", "restRotations", and the settings by their names.
    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The sway bones, parents before children; their current local rotations
    // become their rest rotations.
    void SetBones(const std::vector<GameObject*>& bones);
    int boneCount() const { return static_cast<int>(bones_.size()); }
    GameObject* bone(int index) const;

    const SpringSettings& settings() const { return settings_; }
    void SetSettings(const SpringSettings& s);

    // Puts the chain on its animated pose, at rest (after a jump of the figure).
    void ResetSimulation() { needsReset_ = true; }
    // World position of the simulated tip of bone `index` (its child's point, or
    // its own tip); the figure's pose when nothing has run yet.
    Vec3 TipPosition(int index) const;

    // Runs the steps due in `deltaTime` seconds and turns the bones.
    void Evaluate(float deltaTime);

  private:
    struct Point {
        int bone = -1;    // index into bones_ (its pivot), or -1 for a tip
        int owner = -1;   // for a tip: the bone it ends
        int parent = -1;  // parent point, -1 for a chain root (kinematic)
        Vec3 pos{0}, prev{0};
        Vec3 anim{0};        // animated world position this frame
        Vec3 animBefore{0};  // ... and last frame (for in-between steps of roots)
        float length = 0;    // rod length to the parent point
    };
    void Build();
    void RestoreRest();
    Vec3 AnimatedPoint(const Point& p) const;

    std::vector<Ref<GameObject>> bones_;
    std::vector<Quat> restRotations_;
    SpringSettings settings_;

    std::vector<Point> points_;
    std::vector<int> childPoint_;  // per bone: the point it aims at
    bool built_ = false;
    bool needsReset_ = true;
    float accumulator_ = 0;
};

}  // namespace engine
