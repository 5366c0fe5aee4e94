/*
 * Keeps a local position, rotation and scale, and derives the world pose from the chain of
 * parents. The local setters store a value and call MarkDirty, which stamps this transform and
 * flags its subtree; the matrix is rebuilt only when localToWorldMatrix is next asked for, parents
 * first. World-space setters convert into the parent's space and then use the local setters, so
 * they get the same marking.
 */
#include "engine/core/transform.h"

#include <algorithm>
#include <atomic>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace engine {

namespace {

// One clock for all transforms: a change stamps the transform that changed
// only, and a version is the latest stamp on the way to the root, so moving a
// parent costs the same however many descendants it carries.
std::atomic<uint64_t> changeClock{0};

}  // namespace

// The stamp is renewed even when already dirty: two moves with no matrix read between them must
// still give two versions, because version() reads the stamps while dirty.
void Transform::MarkDirty() {
    stamp_ = changeClock.fetch_add(1, std::memory_order_relaxed) + 1;
    if (dirty_) return;  // its descendants are dirty already
    dirty_ = true;
    MarkDescendantsDirty();
}

void Transform::MarkDescendantsDirty() {
    for (int i = 0; i < owner_->childCount(); ++i) {
        Transform& t = owner_->GetChild(i)->transform();
        if (t.dirty_) continue;
        t.dirty_ = true;
        t.MarkDescendantsDirty();
    }
}

// With an own stamp of 5 and a parent stamped 9 the result is 9; moving a grandparent at stamp 12
// makes it 12, although this transform's stamp never changed.
unsigned Transform::version() const {
    if (!dirty_) return static_cast<unsigned>(cleanVersion_);  // nothing moved since
    uint64_t v = stamp_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        v = std::max(v, p->transform().stamp_);
    // Compared for equality only: the low bits change whenever the stamp does.
    return static_cast<unsigned>(v);
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
    // Normalised on each write, so repeated Rotate calls do not let rounding errors build up and
    // distort the matrix.
    localRotation_ = glm::normalize(q);
    MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}
Vec3 Transform::localEulerAngles() const {
    return math::ToEuler(localRotation_);
}
void Transform::SetLocalEulerAngles(const Vec3& d) {
    SetLocalRotation(math::Euler(d));
}

const Mat4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                     glm::scale(Mat4(1.0f), localScale_);
        const GameObject* p = owner_->parent();
        // The recursive call must come before the next statement: it is what brings the parent's
        // cleanVersion_ up to date.
        world_ = p ? p->transform().localToWorldMatrix() * local : local;
        // The parent is clean now, so its own figure is the chain's.
        cleanVersion_ = p ? std::max(stamp_, p->transform().cleanVersion_) : stamp_;
        dirty_ = false;
    }
    return world_;
}

Mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
    return Vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const Vec3& p) {
    const GameObject* par = owner_->parent();
    // Goes through the inverse of the parent's whole matrix, so its scale counts: under an
    // unrotated parent at x = 10 with scale 2, world x = 14 is stored as local x = 2.
    SetLocalPosition(par ? par->transform().InverseTransformPoint(p) : p);
}

// Composed from the quaternions rather than read from the matrix, whose axes also carry scale.
// Each parent multiplies from the left, ending at the root.
Quat Transform::rotation() const {
    Quat q = localRotation_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        q = p->transform().localRotation_ * q;
    return glm::normalize(q);
}

void Transform::SetRotation(const Quat& q) {
    const GameObject* par = owner_->parent();
    SetLocalRotation(par ? glm::inverse(par->transform().rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Transform::eulerAngles() const {
    return math::ToEuler(rotation());
}
void Transform::SetEulerAngles(const Vec3& d) {
    SetRotation(math::Euler(d));
}

// A per-axis product of the local scales. Rotations between levels are ignored, so under a
// rotated, unevenly scaled parent it only approximates the world scale.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale_;
    for (const GameObject* p = owner_->parent(); p; p = p->parent())
        s *= p->transform().localScale_;
    return s;
}

Vec3 Transform::forward() const {
    return rotation() * math::Forward;
}
Vec3 Transform::right() const {
    return rotation() * math::Right;
}
Vec3 Transform::up() const {
    return rotation() * math::Up;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    return Vec3(localToWorldMatrix() * Vec4(p, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    return Vec3(worldToLocalMatrix() * Vec4(p, 1));
}
Vec3 Transform::TransformDirection(const Vec3& d) const {
    return rotation() * d;
}
Vec3 Transform::InverseTransformDirection(const Vec3& d) const {
    return glm::inverse(rotation()) * d;
}

void Transform::Translate(const Vec3& delta, Space space) {
    // The delta is turned but not scaled: (0, 0, 2) in Self space moves 2 world units along
    // forward, whatever the scale.
    if (space == Space::Self)
        SetPosition(position() + TransformDirection(delta));
    else
        SetPosition(position() + delta);
}

void Transform::Rotate(const Vec3& eulerDegrees, Space space) {
    const Quat r = math::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes, on the left about the
    // world's.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * r);
    else
        SetRotation(r * rotation());
}

void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 d = target - position();
    // Within 1e-6 units of the target there is no usable direction, so the rotation is kept.
    if (glm::dot(d, d) < 1e-12f) return;
    SetRotation(math::LookRotation(d, worldUp));
}

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    owner_->SetParent(parent ? parent->gameObject() : nullptr, worldPositionStays);
}

int Transform::childCount() const {
    return owner_->childCount();
}
Transform* Transform::GetChild(int i) const {
    return &owner_->GetChild(i)->transform();
}

Transform* Transform::Find(std::string_view path) const {
    GameObject* o = owner_->Find(path);
    return o ? &o->transform() : nullptr;
}

Transform* Transform::root() const {
    GameObject* o = owner_;
    while (o->parent()) o = o->parent();
    return &o->transform();
}

// The walk starts at the owner itself, so a transform counts as its own child; a null `other`
// gives false.
bool Transform::IsChildOf(const Transform* other) const {
    for (const GameObject* o = owner_; o; o = o->parent())
        if (&o->transform() == other) return true;
    return false;
}

}  // namespace engine
