#pragma once
// Turns a RigDefinition into scene objects: one object per bone (named after
// it, parented as the rig says, at its rest pose), the visuals as MeshRenderers
// of the shared primitive meshes on child objects of their bones (a capsule is
// drawn as a cylinder and two spheres so every part keeps its true roundness),
// a Skeleton on the root listing the bones, and a SpringBone on the root for
// the rig's sway bones (enabled as the rig says).
//
// StickFigure does this from a scene file: it names a rig of the
// AnimationLibrary and builds it when its object wakes, unless the object
// already carries its Skeleton (a figure saved or copied after it was built).

#include <string>

#include "engine/anim/rig_definition.h"
#include "engine/anim/skeleton.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace engine {

struct RigBuildOptions {
    bool visuals = true;  // false: bones only (tools, benchmarks of the bare skeleton)
};

// Builds `rig` under `root`. Returns the root's Skeleton (the existing one,
// unchanged, when `root` has one already).
Skeleton* BuildRig(const RigDefinition& rig, GameObject& root, const RigBuildOptions& options = {});

class StickFigure : public Component {
  public:
    StickFigure();
    // Stored field: "rig" (a rig name in the AnimationLibrary).
    void Reflect(Reflector& r) override;
    void Awake() override;

    const std::string& rig() const { return rig_; }
    void SetRig(std::string name) { rig_ = std::move(name); }
    // Builds now if not built yet; false (logged) when the rig is unknown.
    bool Build();

  private:
    std::string rig_;
};

}  // namespace engine
