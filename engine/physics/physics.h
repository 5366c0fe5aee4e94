#pragma once
// The physics world of the current Runtime: queries, gravity and the layer
// collision matrix. The world is created on first use and stepped once per fixed
// step (0.02 s) in Phase::Physics.
//
// One step: moved transforms of static and kinematic colliders are pushed to
// the simulation, the simulation advances, dynamic bodies write their poses back,
// then trigger reports run. A pair of a trigger and another collider reports when
// at least one of the two has a RigidBody or is a static collider that has been
// moved since it joined the world: OnTriggerEnter on the step the overlap begins,
// OnTriggerStay on every later step it lasts, OnTriggerExit on the step it ends.
// Each report goes to every component of both objects (disabled ones included),
// the trigger's object first, each getting the other collider. Within a step:
// all leaves, then enters, then stays, each in the order the colliders were
// added. An exception in a handler is logged and the other handlers still run.
// Reports never run inside the simulation itself.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/ray.h"

namespace engine {

class Physics {
  public:
    // Registers the component types (BoxCollider, SphereCollider, CapsuleCollider,
    // MeshCollider, RigidBody, HingeJoint) for scene files. Safe to call again.
    static void RegisterTypes();

    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // [Units: m/s²], (0, -9.81, 0) unless changed.
    static Vec3 gravity();
    static void SetGravity(const Vec3& g);

    // First collider hit by the ray within `maxDistance` whose object's layer is in
    // `layerMask` (see Layers::GetMask); triggers are skipped unless asked for.
    static std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                             float maxDistance = kInfinity,
                                             uint32_t layerMask = kAllLayers,
                                             bool includeTriggers = false);
    static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                             uint32_t layerMask = kAllLayers,
                                             bool includeTriggers = false);
    // Every hit along the ray, nearest first (one per collider).
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              uint32_t layerMask = kAllLayers,
                                              bool includeTriggers = false);

    // Colliders overlapping a sphere or an oriented box, in the order they were added.
    static std::vector<Collider*> OverlapSphere(const Vec3& center, float radius,
                                                uint32_t layerMask = kAllLayers,
                                                bool includeTriggers = false);
    static std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& orientation = Quat(1, 0, 0, 0),
                                             uint32_t layerMask = kAllLayers,
                                             bool includeTriggers = false);
    // Colliders whose world bounds (Collider::bounds) meet the axis-aligned box,
    // in the order they were added: boxes only, no shape test. For callers that
    // want a region's colliders and test them further themselves; much cheaper
    // than OverlapBox over a large box.
    static std::vector<Collider*> OverlapBounds(const Vec3& center, const Vec3& halfExtents,
                                                uint32_t layerMask = kAllLayers,
                                                bool includeTriggers = false);

    // The layer collision matrix: a world starts from the layer table's matrix
    // (Layers::Meet: every pair collides and triggers unless the table's rows say
    // otherwise) and takes it over again whenever the table is loaded anew; pairs
    // can be ignored or restored in between. Symmetric; takes effect for pairs at
    // once. Ray casts and overlaps filter by their own layer masks only.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    // Every collider in the world (enabled, on an active object), in the order
    // added. The pointers are valid until the end of the frame.
    static void GetColliders(std::vector<Collider*>& out);

    // Pushes transforms changed since the last step into the world now. Queries
    // do this themselves.
    static void SyncTransforms();

    // Physics steps run so far in this runtime.
    static uint64_t stepCount();
};

}  // namespace engine
