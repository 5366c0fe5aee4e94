#pragma once
// Colliders: the solid or trigger shapes an object has in its runtime's physics
// world. A collider on an object with an enabled RigidBody moves with that body;
// one without a body is level geometry ("static"). A static collider whose
// transform changes after its first physics step becomes a mover from then on:
// it follows its transform, pushes bodies like a kinematic one and meets other
// static colliders' trigger volumes. Colliders on child objects are their own
// pieces; they are not merged into a parent's body.
//
// A collider is in the world while it is enabled on an active object of a loaded
// scene. Disabling or destroying it takes it out at once, and every trigger pair
// it was part of reports leave (OnTriggerExit) right then, so the receivers still
// see a live collider.
//
// Sizes are in the object's local space and scale with the object's lossy scale
// (spheres and capsule radii by the largest axis involved).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/physics/bounds.h"
#include "engine/physics/ray.h"

namespace engine {

class RigidBody;
class PhysicsWorld;

enum class ColliderType { Box, Sphere, Capsule, Mesh };
constexpr auto EnumNamesOf(ColliderType) {
    using enum ColliderType;
    return EnumNames<ColliderType>(
        "ColliderType", {{Box, "Box"}, {Sphere, "Sphere"}, {Capsule, "Capsule"}, {Mesh, "Mesh"}});
}

class Collider : public Component {
  public:
    ~Collider() override;

    ColliderType type() const { return type_; }

    // A trigger has no collision response; it reports the colliders that overlap
    // it (OnTriggerEnter / Stay / Exit, see Physics). Changing it re-inserts the
    // collider at the next step.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);

    // The object's physics layer (0..31, engine/core/layers.h).
    int layer() const;

    // The enabled RigidBody on this collider's object, or nullptr for level geometry.
    RigidBody* attachedRigidbody() const;
    bool isStatic() const { return attachedRigidbody() == nullptr; }

    // World-space axis-aligned bounds of the shape at its object's current
    // transform; tight (no collision margin). Valid while disabled too.
    Bounds bounds() const;

    // Casts `ray` against this collider alone (trigger or not). No hit when the
    // collider is not in the world (disabled or on an inactive object) or the
    // ray starts inside a convex shape.
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const;

    // Appends the shape's surface as world-space triangles, three vertices each,
    // wound so that cross(v1 - v0, v2 - v0) points out of the shape. Spheres and
    // capsules are tessellated coarsely (for navigation, not for drawing).
    void GetWorldTriangles(std::vector<Vec3>& out) const;

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

  protected:
    explicit Collider(ColliderType type) : type_(type) {}
    // Shape parameters changed: the world rebuilds the shape before its next step or query.
    void MarkShapeDirty();

  private:
    friend class PhysicsWorld;
    ColliderType type_;
    bool isTrigger_ = false;
    uint64_t serial_ = 0;    // creation order in the world: orders reports
    void* entry_ = nullptr;  // the world's record while in the world
};

// A box around `center` with edge lengths `size`.
class BoxCollider : public Collider {
  public:
    BoxCollider() : Collider(ColliderType::Box) {}
    Vec3 center() const { return center_; }  // [Units: m] local
    void SetCenter(const Vec3& c);
    Vec3 size() const { return size_; }  // [Units: m] local [Limit: >= 0]
    void SetSize(const Vec3& s);
    void Reflect(Reflector& r) override;

  private:
    friend class Collider;
    Vec3 center_{0, 0, 0};
    Vec3 size_{1, 1, 1};
    // The world bounds as last worked out, for the transform version and the
    // shape they were worked out from: region queries ask for every wall's
    // bounds every frame, and walls do not move.
    struct KeptBounds {
        bool valid = false;
        unsigned version = 0;
        Vec3 center{0, 0, 0}, size{0, 0, 0};
        Bounds bounds;
    };
    mutable KeptBounds kept_;
};

class SphereCollider : public Collider {
  public:
    SphereCollider() : Collider(ColliderType::Sphere) {}
    Vec3 center() const { return center_; }  // [Units: m] local
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }  // [Units: m] [Limit: >= 0]
    void SetRadius(float r);
    void Reflect(Reflector& r) override;

  private:
    Vec3 center_{0, 0, 0};
    float radius_ = 0.5f;
};

// A capsule along one local axis: `height` is the full length tip to tip
// (never less than 2 * radius).
class CapsuleCollider : public Collider {
  public:
    enum class Direction { X = 0, Y = 1, Z = 2 };
    CapsuleCollider() : Collider(ColliderType::Capsule) {}
    Vec3 center() const { return center_; }  // [Units: m] local
    void SetCenter(const Vec3& c);
    float radius() const { return radius_; }  // [Units: m] [Limit: >= 0]
    void SetRadius(float r);
    float height() const { return height_; }  // [Units: m] [Limit: >= 0]
    void SetHeight(float h);
    Direction direction() const { return direction_; }
    void SetDirection(Direction d);
    void Reflect(Reflector& r) override;

  private:
    Vec3 center_{0, 0, 0};
    float radius_ = 0.5f;
    float height_ = 2.0f;
    Direction direction_ = Direction::Y;
};

// A triangle mesh (not solid inside: a body found within it is not pushed out).
// On an object with a RigidBody it adds no mass and moves with the object as a
// kinematic shape.
class MeshCollider : public Collider {
  public:
    MeshCollider() : Collider(ColliderType::Mesh) {}
    // Copies the mesh: `indices` holds three vertex indices per triangle; an
    // index out of range drops that triangle with an error in the log.
    void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    void Reflect(Reflector& r) override;

  private:
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
};

}  // namespace engine
