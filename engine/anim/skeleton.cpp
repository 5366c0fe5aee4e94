/*
 * Keeps a list of bone references beside three arrays of rest positions, rotations and scales, all
 * sharing one index. AddBone appends to the four together, and CaptureHierarchy clears them and
 * refills them through AddBone. A destroyed bone keeps its slot, so the indices of the others stay
 * valid, and lookups and the pose reset skip it. Changes to the list raise version_, which tells
 * users of the indices to bind again.
 */
#include "engine/anim/skeleton.h"

#include <functional>

#include "engine/anim/anim_types.h"
#include "engine/core/reflect.h"

namespace engine {

Skeleton::Skeleton() {
    RegisterAnimationTypes();
}

void Skeleton::Reflect(Reflector& r) {
    r.Field("bones", bones_);
    r.Field("restPositions", restPositions_);
    r.Field("restRotations", restRotations_);
    r.Field("restScales", restScales_);
    if (r.mode() == Reflector::Mode::Load) {
        // A hand-written skeleton may list bones only: their poses at load are the rest.
        const size_t n = bones_.size();
        // Only missing tail entries are filled: with 5 bones and 2 stored positions, indices 2 to
        // 4 take the current local positions.
        for (size_t i = restPositions_.size(); i < n; ++i)
            restPositions_.push_back(bones_[i] ? bones_[i]->transform().localPosition() : Vec3(0));
        for (size_t i = restRotations_.size(); i < n; ++i)
            restRotations_.push_back(bones_[i] ? bones_[i]->transform().localRotation()
                                               : Quat(1, 0, 0, 0));
        for (size_t i = restScales_.size(); i < n; ++i)
            restScales_.push_back(bones_[i] ? bones_[i]->transform().localScale() : Vec3(1));
        // Cuts surplus entries, so that each array ends up exactly as long as bones_.
        restPositions_.resize(n);
        restRotations_.resize(n);
        restScales_.resize(n);
        ++version_;
    }
}

GameObject* Skeleton::bone(int index) const {
    if (index < 0 || index >= boneCount()) return nullptr;
    return bones_[static_cast<size_t>(index)].Get();
}

int Skeleton::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones_.size(); ++i) {
        GameObject* b = bones_[i].Get();
        if (!b) continue;
        // When names repeat, the lowest index wins.
        if (name.empty() ? b == gameObject() : b->name() == name) return static_cast<int>(i);
    }
    return -1;
}

int Skeleton::AddBone(GameObject* bone) {
    if (!bone) return -1;
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].Get() == bone) return static_cast<int>(i);
    bones_.emplace_back(bone);
    restPositions_.push_back(bone->transform().localPosition());
    restRotations_.push_back(bone->transform().localRotation());
    restScales_.push_back(bone->transform().localScale());
    ++version_;
    return boneCount() - 1;
}

void Skeleton::CaptureHierarchy(const std::function<bool(const GameObject&)>& include) {
    bones_.clear();
    restPositions_.clear();
    restRotations_.clear();
    restScales_.clear();
    std::function<void(GameObject*)> visit = [&](GameObject* o) {
        for (int i = 0; i < o->childCount(); ++i) {
            GameObject* c = o->GetChild(i);
            // Skipping before the recursion leaves out the nested skeleton's object together with
            // its whole subtree.
            if (c->GetComponent<Skeleton>()) continue;
            if (!include || include(*c)) AddBone(c);
            visit(c);
        }
    };
    visit(gameObject());
    // AddBone raises the version per bone, but a capture that finds none must still announce the
    // emptied list.
    ++version_;
}

void Skeleton::ResetToRestPose() {
    for (size_t i = 0; i < bones_.size(); ++i) {
        GameObject* b = bones_[i].Get();
        if (!b) continue;
        Transform& t = b->transform();
        t.SetLocalPosition(restPositions_[i]);
        t.SetLocalRotation(restRotations_[i]);
        t.SetLocalScale(restScales_[i]);
    }
}

}  // namespace engine
