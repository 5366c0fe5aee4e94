/*
 * Simulates chains of points with Verlet steps and turns the bones to follow them. Build converts
 * the bone list into points_, in which a parent precedes its children, and childPoint_, the point
 * each bone aims at. Evaluate then restores the rest rotations, samples the animated positions,
 * runs the fixed steps and rotates the bones. Changing the bones or settings clears built_, so the
 * next Evaluate rebuilds; needsReset_ makes it place the points on the animated pose again.
 */
#include "engine/anim/spring_bone.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_types.h"
#include "engine/anim/internal/animation_system.h"
#include "engine/core/reflect.h"

namespace engine {

namespace {
constexpr int kMaxStepsPerFrame = 8;
}

SpringBone::SpringBone() {
    RegisterAnimationTypes();
}

void SpringBone::Reflect(Reflector& r) {
    r.Field("bones", bones_);
    r.Field("restRotations", restRotations_);
    r.Field("damping", settings_.damping);
    r.Field("elasticity", settings_.elasticity);
    r.Field("stiffness", settings_.stiffness);
    r.Field("gravity", settings_.gravity);
    r.Field("endLength", settings_.endLength);
    r.Field("updateRate", settings_.updateRate);
    if (r.mode() == Reflector::Mode::Load) {
        for (size_t i = restRotations_.size(); i < bones_.size(); ++i)
            restRotations_.push_back(bones_[i] ? bones_[i]->transform().localRotation()
                                               : Quat(1, 0, 0, 0));
        restRotations_.resize(bones_.size());
        // Passing the loaded settings through SetSettings applies the same range limits as a call
        // from code.
        SetSettings(settings_);
        built_ = false;
        needsReset_ = true;
    }
}

void SpringBone::OnEnable() {
    if (auto* s = AnimationSystem::Get()) s->Add(this);
    needsReset_ = true;
}

void SpringBone::OnDisable() {
    if (auto* s = AnimationSystem::Find()) s->Remove(this);
    RestoreRest();
}

// Null entries are dropped, so later bones get lower indices than in the argument. The rotations
// are read as they are at the call, so a bone that is swung at that moment keeps the swing as its
// rest.
void SpringBone::SetBones(const std::vector<GameObject*>& bones) {
    bones_.clear();
    restRotations_.clear();
    for (GameObject* b : bones) {
        if (!b) continue;
        bones_.emplace_back(b);
        restRotations_.push_back(b->transform().localRotation());
    }
    built_ = false;
    needsReset_ = true;
}

GameObject* SpringBone::bone(int index) const {
    if (index < 0 || index >= boneCount()) return nullptr;
    return bones_[static_cast<size_t>(index)].Get();
}

void SpringBone::SetSettings(const SpringSettings& s) {
    settings_ = s;
    settings_.damping = std::clamp(settings_.damping, 0.0f, 1.0f);
    settings_.elasticity = std::clamp(settings_.elasticity, 0.0f, 1.0f);
    settings_.stiffness = std::clamp(settings_.stiffness, 0.0f, 1.0f);
    settings_.endLength = std::max(settings_.endLength, 0.0f);
    // The negated test also catches NaN; Evaluate divides by this rate.
    if (!(settings_.updateRate > 0)) settings_.updateRate = 60;
    // A rebuild is needed because endLength decides whether tip points exist at all.
    built_ = false;
    needsReset_ = true;
}

void SpringBone::Build() {
    points_.clear();
    const int n = boneCount();
    childPoint_.assign(static_cast<size_t>(n), -1);
    std::vector<int> pointOfBone(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        GameObject* b = bone(i);
        if (!b) continue;
        int parentBone = -1;
        // Only earlier entries are searched, so a bone listed before its parent becomes a chain
        // root.
        for (int j = 0; j < i; ++j)
            if (bone(j) && bone(j) == b->parent()) parentBone = j;
        Point p;
        p.bone = i;
        p.parent = parentBone >= 0 ? pointOfBone[static_cast<size_t>(parentBone)] : -1;
        pointOfBone[static_cast<size_t>(i)] = static_cast<int>(points_.size());
        // The first listed child wins: a bone with two listed children aims at that one, while the
        // other still swings as a point.
        if (parentBone >= 0 && childPoint_[static_cast<size_t>(parentBone)] < 0)
            childPoint_[static_cast<size_t>(parentBone)] = static_cast<int>(points_.size());
        points_.push_back(p);
    }
    // Tips go after all the bone points. For A with child B the points are A, B, tip of B, and
    // childPoint_ is {1, 2}. With endLength 0 a last bone has no point to aim at and is not
    // turned.
    if (settings_.endLength > 0) {
        for (int i = 0; i < n; ++i) {
            if (pointOfBone[static_cast<size_t>(i)] < 0 || childPoint_[static_cast<size_t>(i)] >= 0)
                continue;
            Point tip;
            tip.owner = i;
            tip.parent = pointOfBone[static_cast<size_t>(i)];
            childPoint_[static_cast<size_t>(i)] = static_cast<int>(points_.size());
            points_.push_back(tip);
        }
    }
    built_ = true;
    needsReset_ = true;
}

// Rotation is all that needs restoring, since Evaluate changes nothing else on a bone.
void SpringBone::RestoreRest() {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (GameObject* b = bones_[i].Get()) b->transform().SetLocalRotation(restRotations_[i]);
}

// Gives the animated pose only while the sway bones are at rest, hence the RestoreRest before it
// in Evaluate. For a destroyed bone the point stays at its last animated position.
Vec3 SpringBone::AnimatedPoint(const Point& p) const {
    if (p.bone >= 0) {
        GameObject* b = bone(p.bone);
        return b ? b->transform().position() : p.anim;
    }
    GameObject* o = bone(p.owner);
    return o ? o->transform().TransformPoint({0, -settings_.endLength, 0}) : p.anim;
}

Vec3 SpringBone::TipPosition(int index) const {
    if (index < 0 || index >= boneCount()) return Vec3(0);
    // While a reset is pending the points hold stale or unset positions, so the tip is taken from
    // the transforms instead.
    if (built_ && !needsReset_) {
        const int c = childPoint_[static_cast<size_t>(index)];
        if (c >= 0) return points_[static_cast<size_t>(c)].pos;
    }
    GameObject* b = bone(index);
    if (!b) return Vec3(0);
    if (built_) {
        const int c = childPoint_[static_cast<size_t>(index)];
        if (c >= 0) return AnimatedPoint(points_[static_cast<size_t>(c)]);
    }
    return b->transform().TransformPoint({0, -settings_.endLength, 0});
}

void SpringBone::Evaluate(float deltaTime) {
    if (!built_) Build();
    if (points_.empty()) return;
    // With the sway bones at rest, the transforms show the pose the clips gave.
    RestoreRest();
    for (Point& p : points_) {
        p.animBefore = p.anim;
        p.anim = AnimatedPoint(p);
    }
    if (needsReset_) {
        for (Point& p : points_) {
            // Equal pos and prev mean zero velocity. Rod lengths are measured here alone, in world
            // space, so they hold until the next reset.
            p.pos = p.prev = p.animBefore = p.anim;
            p.length = p.parent >= 0
                           ? glm::length(p.anim - points_[static_cast<size_t>(p.parent)].anim)
                           : 0.0f;
        }
        accumulator_ = 0;
        needsReset_ = false;
    }

    const float h = 1.0f / settings_.updateRate;
    accumulator_ += std::max(deltaTime, 0.0f);
    // At 60 steps/s, 0.04 s is 2.4 steps: 2 run now and the remaining 0.4 of a step waits in the
    // accumulator.
    int steps = static_cast<int>(accumulator_ / h);
    accumulator_ -= static_cast<float>(steps) * h;
    // The accumulator has already paid for every step, so the surplus is lost rather than
    // postponed: 0.51 s at 60 steps/s is 30 steps, of which 8 run.
    if (steps > kMaxStepsPerFrame) steps = kMaxStepsPerFrame;  // a long frame drops the rest
    const Vec3 fall = settings_.gravity * h * h;
    const float keep = 1 - settings_.damping;
    for (int s = 0; s < steps; ++s) {
        // Spreads the root's movement over the steps: with 2 steps it stands halfway, then exactly
        // on this frame's animated position.
        const float f = static_cast<float>(s + 1) / static_cast<float>(steps);
        for (Point& p : points_) {
            if (p.parent < 0) {
                p.pos = p.prev = p.animBefore + (p.anim - p.animBefore) * f;
                continue;
            }
            const Point& q = points_[static_cast<size_t>(p.parent)];
            // Velocity is implied by pos - prev. As prev is stored before the move, the
            // corrections below also feed into the next step's velocity.
            const Vec3 v = (p.pos - p.prev) * keep;
            p.prev = p.pos;
            p.pos += v + fall;
            // The animated offset from the parent, hung on the parent's simulated position; the
            // parent comes earlier in points_ and has already moved in this step.
            const Vec3 target = q.pos + (p.anim - q.anim);
            p.pos += (target - p.pos) * settings_.elasticity;
            if (settings_.stiffness > 0) {
                // A 0.2 m rod at stiffness 0.2 may stray 0.32 m from its target; at stiffness 1
                // the limit is 0. Twice the length is the furthest two points on the rod's sphere
                // can be apart, so stiffness 0 needs no limit.
                const float maxDev = p.length * (1 - settings_.stiffness) * 2;
                const Vec3 d = p.pos - target;
                const float dl = glm::length(d);
                if (dl > maxDev && dl > 1e-7f) p.pos = target + d * (maxDev / dl);
            }
            // The rod length is enforced last, so the pulls above cannot stretch the chain.
            const Vec3 d = p.pos - q.pos;
            const float len = glm::length(d);
            if (len > 1e-7f) p.pos = q.pos + d * (p.length / len);
        }
    }

    // Turn each bone, parents first, so that it points at its simulated child.
    for (int i = 0; i < boneCount(); ++i) {
        // This runs even when no step was due, because RestoreRest has undone the previous frame's
        // turns.
        const int c = childPoint_[static_cast<size_t>(i)];
        GameObject* b = bone(i);
        if (c < 0 || !b) continue;
        Transform& t = b->transform();
        const Point& cp = points_[static_cast<size_t>(c)];
        const Vec3 from = t.position();
        // Read after the ancestors have turned, so the rotation below covers only the angle still
        // left.
        const Vec3 now = cp.bone >= 0 && bone(cp.bone)
                             ? bone(cp.bone)->transform().position()
                             : t.TransformPoint({0, -settings_.endLength, 0});
        const Vec3 v0 = now - from, v1 = cp.pos - from;
        const float l0 = glm::length(v0), l1 = glm::length(v1);
        // Too short to give a direction to normalise.
        if (l0 < 1e-7f || l1 < 1e-7f) continue;
        const Vec3 a = v0 / l0, bdir = v1 / l1;
        if (glm::dot(a, bdir) > 0.999999f) continue;
        // The shortest arc between two unit vectors, applied in world space on the left of the
        // current rotation, so it adds no twist about the bone.
        t.SetRotation(glm::rotation(a, bdir) * t.rotation());
    }
}

}  // namespace engine
