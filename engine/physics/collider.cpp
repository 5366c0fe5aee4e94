/*
 * Works out the world-space extent and triangles of box, sphere, capsule and mesh colliders, and
 * tells the PhysicsWorld when they come, go or change. Enabling adds a collider, disabling or
 * destroying removes it, and shape changes go through MarkShapeDirty, which acts only while entry_
 * is set. bounds and GetWorldTriangles read the transform and shape fields directly and need no
 * entry, while Raycast does. Both take spheres and capsules from the same RoundWorld helpers, so
 * they agree on centre, axis and radius.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/physics/internal/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

// Looked up at the time of the call, so the answer follows which bodies are enabled now, not at
// the moment of the hit.
RigidBody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

namespace {

// Tessellation of round shapes for navigation: coarse on purpose.
constexpr int kRings = 6;  // even, so capsules split at the equator
constexpr int kSegments = 8;

float MaxAbs(const Vec3& v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

// Appends a triangle wound so that its normal points away from `inside`.
void Emit(std::vector<Vec3>& out, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& inside) {
    // Its length is twice the triangle's area, so the test below drops triangles with almost no
    // area.
    const Vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, n) < 1e-14f) return;  // a pole's degenerate triangle
    const Vec3 centroid = (a + b + c) / 3.0f;
    out.push_back(a);
    // Swapping b and c flips the normal. Callers can therefore pass corners in either order, even
    // under a mirroring scale, as long as `inside` lies on the inner side of the triangle.
    if (glm::dot(n, centroid - inside) >= 0) {
        out.push_back(b);
        out.push_back(c);
    } else {
        out.push_back(c);
        out.push_back(b);
    }
}

// A sphere (half == 0) or capsule around segment centre ± axis * half.
void EmitRound(std::vector<Vec3>& out, const Vec3& centre, const Vec3& axis, const Vec3& u,
               const Vec3& v, float radius, float half) {
    struct Ring {
        float theta, offset;
    };
    std::vector<Ring> rings;
    // Theta runs from the +axis pole to the -axis pole. The equator (i = 3) is listed in both
    // loops, at +half and at -half, and the band between those two rings is the capsule's
    // cylinder.
    for (int i = 0; i <= kRings / 2; ++i) rings.push_back({glm::pi<float>() * i / kRings, half});
    for (int i = kRings / 2; i <= kRings; ++i)
        rings.push_back({glm::pi<float>() * i / kRings, -half});
    auto point = [&](const Ring& r, int j) {
        const float phi = glm::two_pi<float>() * static_cast<float>(j) / kSegments;
        return centre + axis * (r.offset + radius * std::cos(r.theta)) +
               radius * std::sin(r.theta) * (std::cos(phi) * u + std::sin(phi) * v);
    };
    // Eight rings make seven bands of 8 * 2 triangles, 112 in all. Emit drops the flat ones: for a
    // unit sphere 8 at each pole and the whole equator band, which leaves 80.
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        // On the axis, midway between the two ring offsets: the cap's own centre for a cap band,
        // the capsule's centre for the cylinder.
        const Vec3 inside = centre + axis * ((rings[i].offset + rings[i + 1].offset) * 0.5f);
        for (int j = 0; j < kSegments; ++j) {
            const Vec3 a = point(rings[i], j), b = point(rings[i + 1], j);
            const Vec3 c = point(rings[i + 1], j + 1), d = point(rings[i], j + 1);
            Emit(out, a, b, c, inside);
            Emit(out, a, c, d, inside);
        }
    }
}

// A sphere or capsule in world space. axis, u and v are perpendicular unit vectors, and radius and
// half are already scaled. half reaches from the centre to either end of the inner segment, not to
// the tip of the cap, and is 0 for a sphere.
struct RoundWorld {
    Vec3 centre, axis, u, v;
    float radius, half;
};

// The sphere stays round under uneven scale by taking the largest component without its sign:
// scale (1, -3, 2) turns radius 0.5 into 1.5.
RoundWorld SphereWorld(const Transform& t, const Vec3& centre, float radius) {
    const Quat q = t.rotation();
    return {t.TransformPoint(centre),
            q * math::Up,
            q * math::Right,
            q * math::Forward,
            radius * MaxAbs(t.lossyScale()),
            0};
}

RoundWorld CapsuleWorld(const Transform& t, const CapsuleCollider& c) {
    const int axis = static_cast<int>(c.direction());
    const Vec3 s = glm::abs(t.lossyScale());
    // The larger scale of the two axes across the capsule sets the radius; the scale along it
    // stretches only the height.
    const float r = c.radius() * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // The height includes both caps: height 2 and radius 0.5 at scale 1 give half = 1 - 0.5 = 0.5.
    // A height below the diameter gives 0, which is a sphere.
    const float half = std::max(c.height() * s[axis] * 0.5f - r, 0.0f);
    Vec3 e[3] = {math::Right, math::Up, math::Forward};
    const Quat q = t.rotation();
    return {t.TransformPoint(c.center()), q * e[axis], q * e[(axis + 1) % 3],
            q * e[(axis + 2) % 3],        r,           half};
}

}  // namespace

// ---- Collider ------------------------------------------------------------------

Collider::~Collider() {
    // The derived shape is already destroyed when this runs, so RemoveCollider must not read shape
    // fields here.
    if (entry_)
        if (auto* w = PhysicsWorld::Find()) w->RemoveCollider(this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == isTrigger_) return;
    isTrigger_ = trigger;
    MarkShapeDirty();
}

int Collider::layer() const {
    return gameObject() ? gameObject()->layer() : 0;
}

// Returns the first active and enabled body on this very object; parent objects are not searched.
// With every body disabled the collider counts as having none.
RigidBody* Collider::attachedRigidbody() const {
    if (!gameObject()) return nullptr;
    for (RigidBody* rb : gameObject()->GetComponents<RigidBody>())
        if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// Without an entry there is nothing to update, so setters may run before the collider is enabled.
void Collider::MarkShapeDirty() {
    if (entry_)
        if (auto* w = PhysicsWorld::Find()) w->ColliderChanged(this);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().AddCollider(this);
}

void Collider::OnDisable() {
    if (auto* w = PhysicsWorld::Find()) w->RemoveCollider(this);
}

// The shapes call this after their own fields, so on a load the world hears of the change once the
// new values are in place.
void Collider::Reflect(Reflector& r) {
    r.Field("isTrigger", isTrigger_);
    if (r.mode() == Reflector::Mode::Load) MarkShapeDirty();
}

// Tests this collider alone. One that has no entry in the world cannot be hit and gives nullopt.
std::optional<RaycastHit> Collider::Raycast(const Ray& ray, float maxDistance) const {
    PhysicsWorld* w = PhysicsWorld::Find();
    if (!w || !entry_) return std::nullopt;
    return w->RaycastOne(*this, ray.origin, ray.direction, maxDistance);
}

Bounds Collider::bounds() const {
    const Transform& t = transform();
    // A single point at the object's position, which is also the result for a mesh without
    // vertices.
    Bounds b{t.position(), t.position()};
    switch (type_) {
        case ColliderType::Box: {
            auto& box = static_cast<const BoxCollider&>(*this);
            // The last result is reused while the transform's version, the centre and the size all
            // match. Since the fields themselves are compared, setters and Reflect need not reset
            // it. This const method writes the kept value, so calls on one box from several
            // threads need a lock.
            BoxCollider::KeptBounds& kept = box.kept_;
            const unsigned version = t.version();
            if (kept.valid && kept.version == version && kept.center == box.center_ &&
                kept.size == box.size_)
                return kept.bounds;
            const Vec3 h = box.size() * 0.5f;
            bool first = true;
            // Bits 0, 1 and 2 of i pick the sign on x, y and z: i = 5 (binary 101) is the corner
            // (+h.x, -h.y, +h.z).
            for (int i = 0; i < 8; ++i) {
                const Vec3 corner =
                    box.center() + Vec3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
                const Vec3 p = t.TransformPoint(corner);
                // Replaces the starting point; otherwise a box with an offset centre would also
                // stretch to the object's position.
                if (first) b = {p, p};
                b.Encapsulate(p);
                first = false;
            }
            kept = {true, version, box.center_, box.size_, b};
            break;
        }
        case ColliderType::Sphere: {
            auto& s = static_cast<const SphereCollider&>(*this);
            const RoundWorld w = SphereWorld(t, s.center(), s.radius());
            b = {w.centre - Vec3(w.radius), w.centre + Vec3(w.radius)};
            break;
        }
        case ColliderType::Capsule: {
            const RoundWorld w = CapsuleWorld(t, static_cast<const CapsuleCollider&>(*this));
            // The box around both segment ends, grown by the radius on every axis, holds the whole
            // capsule.
            const Vec3 a = w.centre + w.axis * w.half, c = w.centre - w.axis * w.half;
            b = {glm::min(a, c) - Vec3(w.radius), glm::max(a, c) + Vec3(w.radius)};
            break;
        }
        case ColliderType::Mesh: {
            auto& m = static_cast<const MeshCollider&>(*this);
            const Mat4& M = t.localToWorldMatrix();
            // Counts every vertex, including those that no triangle uses.
            for (size_t i = 0; i < m.vertices().size(); ++i) {
                const Vec3 p = Vec3(M * Vec4(m.vertices()[i], 1));
                if (i == 0) b = {p, p};
                b.Encapsulate(p);
            }
            break;
        }
    }
    return b;
}

// Appends three points per triangle and does not clear `out`, so several colliders can fill one
// list. Boxes and round shapes are wound outward by Emit; a mesh keeps the winding of its own
// indices.
void Collider::GetWorldTriangles(std::vector<Vec3>& out) const {
    const Transform& t = transform();
    switch (type_) {
        case ColliderType::Box: {
            auto& box = static_cast<const BoxCollider&>(*this);
            const Vec3 h = box.size() * 0.5f;
            const Vec3 inside = t.TransformPoint(box.center());
            const Vec3 axes[3] = {math::Right, math::Up, math::Forward};
            for (int a = 0; a < 3; ++a) {
                // The other two axes follow in cyclic order, and h is indexed the same way: a = 1
                // gives n = Up, u = Forward, v = Right.
                const Vec3 n = axes[a], u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
                const float hn = h[a], hu = h[(a + 1) % 3], hv = h[(a + 2) % 3];
                for (float side : {1.0f, -1.0f}) {
                    const Vec3 f = box.center() + n * (side * hn);
                    const Vec3 p0 = t.TransformPoint(f - u * hu - v * hv);
                    const Vec3 p1 = t.TransformPoint(f + u * hu - v * hv);
                    const Vec3 p2 = t.TransformPoint(f + u * hu + v * hv);
                    const Vec3 p3 = t.TransformPoint(f - u * hu + v * hv);
                    Emit(out, p0, p1, p2, inside);
                    Emit(out, p0, p2, p3, inside);
                }
            }
            break;
        }
        case ColliderType::Sphere: {
            auto& s = static_cast<const SphereCollider&>(*this);
            const RoundWorld w = SphereWorld(t, s.center(), s.radius());
            EmitRound(out, w.centre, w.axis, w.u, w.v, w.radius, 0);
            break;
        }
        case ColliderType::Capsule: {
            const RoundWorld w = CapsuleWorld(t, static_cast<const CapsuleCollider&>(*this));
            EmitRound(out, w.centre, w.axis, w.u, w.v, w.radius, w.half);
            break;
        }
        case ColliderType::Mesh: {
            auto& m = static_cast<const MeshCollider&>(*this);
            const Mat4& M = t.localToWorldMatrix();
            // A mirroring scale turns the winding around; undo that.
            const bool mirrored = glm::determinant(glm::mat3(M)) < 0;
            const auto& v = m.vertices();
            const auto& idx = m.indices();
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                // A triangle that names a vertex outside the list is left out whole; the rest are
                // still appended.
                if (idx[i] >= v.size() || idx[i + 1] >= v.size() || idx[i + 2] >= v.size())
                    continue;
                const Vec3 a = Vec3(M * Vec4(v[idx[i]], 1));
                const Vec3 b = Vec3(M * Vec4(v[idx[i + 1]], 1));
                const Vec3 c = Vec3(M * Vec4(v[idx[i + 2]], 1));
                out.push_back(a);
                out.push_back(mirrored ? c : b);
                out.push_back(mirrored ? b : c);
            }
            break;
        }
    }
}

// ---- shapes --------------------------------------------------------------------

void BoxCollider::SetCenter(const Vec3& c) {
    center_ = c;
    MarkShapeDirty();
}
void BoxCollider::SetSize(const Vec3& s) {
    // Negative edges become 0 one by one: (2, -1, 3) is stored as (2, 0, 3).
    size_ = glm::max(s, Vec3(0));
    MarkShapeDirty();
}
void BoxCollider::Reflect(Reflector& r) {
    r.Field("center", center_);
    r.Field("size", size_);
    Collider::Reflect(r);
}

void SphereCollider::SetCenter(const Vec3& c) {
    center_ = c;
    MarkShapeDirty();
}
void SphereCollider::SetRadius(float r) {
    radius_ = std::max(r, 0.0f);
    MarkShapeDirty();
}
void SphereCollider::Reflect(Reflector& r) {
    r.Field("center", center_);
    r.Field("radius", radius_);
    Collider::Reflect(r);
}

void CapsuleCollider::SetCenter(const Vec3& c) {
    center_ = c;
    MarkShapeDirty();
}
void CapsuleCollider::SetRadius(float r) {
    radius_ = std::max(r, 0.0f);
    MarkShapeDirty();
}
void CapsuleCollider::SetHeight(float h) {
    // A height shorter than the two caps is stored as given; CapsuleWorld deals with it, so radius
    // and height can be set in either order.
    height_ = std::max(h, 0.0f);
    MarkShapeDirty();
}
void CapsuleCollider::SetDirection(Direction d) {
    direction_ = d;
    MarkShapeDirty();
}
void CapsuleCollider::Reflect(Reflector& r) {
    r.Field("center", center_);
    r.Field("radius", radius_);
    r.Field("height", height_);
    int direction = static_cast<int>(direction_);
    r.Field("direction", direction);
    // CapsuleWorld uses the direction as an index into three axes, so a loaded value must end up
    // in 0..2: 7 becomes 2 and -1 becomes 0.
    direction_ = static_cast<Direction>(std::clamp(direction, 0, 2));
    Collider::Reflect(r);
}

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    // Only the number of indices is checked here; their values are checked in GetWorldTriangles.
    if (indices_.size() % 3 != 0) {
        Log::Error("MeshCollider on '{}': {} indices is not a whole number of triangles",
                   gameObject() ? name() : std::string("?"), indices_.size());
        // Drops the one or two left over: 8 indices become 6, which is two triangles.
        indices_.resize(indices_.size() - indices_.size() % 3);
    }
    MarkShapeDirty();
}
void MeshCollider::Reflect(Reflector& r) {
    r.Field("vertices", vertices_);
    r.Field("indices", indices_);
    Collider::Reflect(r);
}

}  // namespace engine
