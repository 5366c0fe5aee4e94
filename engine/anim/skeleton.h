#pragma once
// The bones of a figure: scene objects below the skeleton's object (so any bone
// can parent other objects, a held figure included) and the rest pose that clips
// are relative to. The rest pose is stored with the component, so a copy of an
// animated figure keeps the true rest pose rather than the pose it was copied in.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

class Skeleton : public Component {
  public:
    Skeleton();
    void Reflect(Reflector& r) override;

    int boneCount() const { return static_cast<int>(bones_.size()); }
    // The bone object, or nullptr once it has been destroyed.
    GameObject* bone(int index) const;
    // Index of the bone of that object name, -1 when there is none. The skeleton's
    // own object counts as the bone "" when it has been added.
    int FindBone(std::string_view name) const;

    Vec3 restPosition(int index) const { return restPositions_[static_cast<size_t>(index)]; }
    Quat restRotation(int index) const { return restRotations_[static_cast<size_t>(index)]; }
    Vec3 restScale(int index) const { return restScales_[static_cast<size_t>(index)]; }

    // Adds a bone, its current local pose becoming its rest pose. Returns its
    // index (the existing index when it is already a bone).
    int AddBone(GameObject* bone);
    // Replaces the bones with every descendant of this object, depth first;
    // the descendants of a nested Skeleton belong to that one. `include`, when
    // given, selects which objects are bones (their children are still visited).
    void CaptureHierarchy(const std::function<bool(const GameObject&)>& include = {});
    // Sets every bone's local pose back to its rest pose.
    void ResetToRestPose();
    // Increases whenever the bone list changes; animators rebind when it does.
    unsigned version() const { return version_; }

  private:
    std::vector<Ref<GameObject>> bones_;
    std::vector<Vec3> restPositions_;
    std::vector<Quat> restRotations_;
    std::vector<Vec3> restScales_;
    unsigned version_ = 0;
};

}  // namespace engine
