#pragma once
// Position, rotation and scale of a GameObject relative to its parent. The
// hierarchy itself (who owns whom) lives in GameObject; Transform reads it.

#include <cstdint>
#include <string_view>

#include "engine/core/math.h"

namespace engine {

class GameObject;

enum class Space { World, Self };

class Transform {
  public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject* gameObject() const { return owner_; }

    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const Vec3& p);
    Quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const Quat& q);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(const Vec3& s);
    Vec3 localEulerAngles() const;  // degrees, each in [0, 360)
    void SetLocalEulerAngles(const Vec3& degrees);

    Vec3 position() const;
    void SetPosition(const Vec3& p);
    Quat rotation() const;
    void SetRotation(const Quat& q);
    Vec3 eulerAngles() const;  // degrees, each in [0, 360)
    void SetEulerAngles(const Vec3& degrees);
    Vec3 lossyScale() const;
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const;  // world +Z of this transform
    Vec3 right() const;
    Vec3 up() const;

    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const;  // rotation only
    Vec3 InverseTransformDirection(const Vec3& d) const;

    void Translate(const Vec3& delta, Space space = Space::Self);
    void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
    // Turns +Z toward `target` with +Y toward `worldUp`.
    void LookAt(const Vec3& target, const Vec3& worldUp = math::Up);

    // Hierarchy conveniences (see GameObject for ownership).
    Transform* parent() const;
    // Re-parents the owner; with `worldPositionStays` its world pose is kept.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    // Finds a descendant by a '/'-separated path of names ("Arm/Hand").
    Transform* Find(std::string_view path) const;
    Transform* root() const;
    bool IsChildOf(const Transform* other) const;

    // Increases whenever this transform or an ancestor moves; renderers and
    // physics compare it to skip unchanged objects.
    unsigned version() const;

  private:
    friend class GameObject;
    friend class Lifecycle;
    friend class Scene;
    void MarkDirty();
    void MarkDescendantsDirty();
    GameObject* owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    mutable Mat4 world_{1.0f};
    // A dirty transform's descendants are all dirty too (a clean one cleans
    // its ancestors first), so marking stops at the first dirty child.
    mutable bool dirty_ = true;
    uint64_t stamp_ = 0;                 // the moment of this transform's last own change
    mutable uint64_t cleanVersion_ = 0;  // the version when world_ was last worked out
};

}  // namespace engine
