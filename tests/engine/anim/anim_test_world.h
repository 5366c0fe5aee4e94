#pragma once
// Tiny figures for the animation tests: a root with a hip and a leg, and clips
// that turn the leg about X at known angles.

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace animtest {

using namespace engine;

// A clip turning "Leg" about X linearly through `keys` ({time, degrees}).
inline std::shared_ptr<AnimationClip> LegClip(std::string name, float length, bool loop,
                                              std::vector<std::pair<float, float>> keys) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    c->loop = loop;
    c->interpolation = Interpolation::Linear;
    BoneTrack tr;
    tr.bone = "Leg";
    for (auto [t, deg] : keys) {
        tr.rotationTimes.push_back(t);
        tr.rotations.push_back(math::Euler({deg, 0, 0}));
    }
    c->tracks.push_back(std::move(tr));
    c->Finish();
    return c;
}

inline AnimatorState ClipState(std::string name, std::shared_ptr<const AnimationClip> clip) {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    return s;
}

struct Figure {
    GameObject* root = nullptr;
    GameObject* leg = nullptr;
    Animator* animator = nullptr;
};

inline Figure MakeFigure(Scene& scene, std::shared_ptr<const AnimatorController> controller,
                         std::string name = "Fig") {
    Figure f;
    f.root = scene.CreateObject(std::move(name));
    GameObject* hips = f.root->CreateChild("Hips");
    hips->transform().SetLocalPosition({0, 1, 0});
    f.leg = hips->CreateChild("Leg");
    f.leg->transform().SetLocalPosition({0.1f, 0, 0});
    f.animator = f.root->AddComponent<Animator>();
    f.animator->SetController(std::move(controller));
    return f;
}

// Angle in degrees about X of a rotation that turns only about X.
inline float PitchOf(const Quat& q) {
    const Vec3 up = q * Vec3(0, 1, 0);
    return glm::degrees(std::atan2(up.z, up.y));
}

}  // namespace animtest
