#pragma once
// An agent that walks its object over the nav mesh on DetourCrowd: it follows a
// path to its destination, steers clear of other agents, and turns its object's
// +Z toward where it walks. The object's position is the agent's feet on the
// mesh; code may move the object (the agent takes the new place over, along the
// mesh for short moves, as a warp for long ones).
//
// While enabled on an active object the agent is in the crowd of the current
// runtime's nav service (on the mesh once there is one and it stands on it);
// disabling it takes it out and forgets its path.
//
// SetDestination plans the whole path at once, so the agent walks from the next
// crowd step on. When the mesh changes under a path (an obstacle carves) the
// crowd plans it again over the next frames: pathPending() until then.
//
// The object may carry a collider and a kinematic RigidBody: the body follows
// the agent and pushes what it walks into (a free door). A dynamic body would
// fight the agent for the transform.

#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/nav/nav_mesh_path.h"

namespace engine {

struct NavPolyPath;
class NavService;

class NavMeshAgent : public Component {
  public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    // ---- settings (take effect at the next crowd step) ----
    float speed() const { return speed_; }  // [Units: m/s] [Limit: >= 0] top walking speed
    void SetSpeed(float v);
    float acceleration() const { return acceleration_; }  // [Units: m/s²] [Limit: >= 0]
    void SetAcceleration(float v);
    // Turning speed toward the walking direction. [Units: degrees/s] [Limit: >= 0]
    float angularSpeed() const { return angularSpeed_; }
    void SetAngularSpeed(float v);
    // The agent brakes to stand this far (along the path) from its destination.
    // [Units: m] [Limit: >= 0]
    float stoppingDistance() const { return stoppingDistance_; }
    void SetStoppingDistance(float v);
    // Size for keeping clear of other agents; the clearance from walls is the
    // mesh's (NavMeshBuildSettings::agentRadius). [Units: m] [Limit: > 0]
    float radius() const { return radius_; }
    void SetRadius(float v);
    float height() const { return height_; }  // [Units: m] [Limit: > 0]
    void SetHeight(float v);

    // ---- paths ----
    // Fills `path` from where the agent stands to `target`; true only when it is
    // complete (see NavMesh::CalculatePath). Does not change where the agent goes.
    bool CalculatePath(const Vec3& target, NavMeshPath& path);
    // Walks to the mesh point nearest `target`. False when the agent is not on a
    // mesh (a warning once) or `target` is off the mesh; the old destination then
    // stays. True for a target the mesh does not connect to as well: the agent
    // walks as near as it can get.
    bool SetDestination(const Vec3& target);
    // Forgets the path and stops where the agent is (its velocity zero at once).
    void ResetPath();
    // The destination last set (the mesh point), or the agent's position when it
    // has none.
    Vec3 destination() const;
    bool hasPath() const;      // a destination is set (reached or not)
    bool pathPending() const;  // the path is still being searched
    // Length along the path from the agent to its destination: 0 without one,
    // infinity while the path is pending. [Units: m]
    float remainingDistance() const;
    // The current path: complete, partial (the destination cannot be reached;
    // it ends where the agent will stop) or invalid (no destination).
    NavMeshPathStatus pathStatus() const;

    // Paused agents keep their path but brake to a stand; resuming walks on.
    bool isStopped() const { return isStopped_; }
    void SetIsStopped(bool stopped);

    // [Units: m/s] world velocity after the last crowd step (0 off the mesh).
    Vec3 velocity() const;
    // Standing on the mesh (in the crowd).
    bool isOnNavMesh() const { return crowdIndex_ >= 0; }
    // Moves the agent to the mesh point nearest `position` and forgets its path.
    // False (the agent unmoved) when the point is off the mesh, there is no mesh,
    // or the agent is not enabled on an active object.
    bool Warp(const Vec3& position);

    void Reflect(Reflector& r) override;
    void OnEnable() override;
    void OnDisable() override;

    // The settings the crowd takes; one out of range (set or loaded) is brought
    // to the nearest limit with a warning naming it, as the crowd's steering
    // cannot work with it (an agent a billion metres wide never finishes a step).
    static constexpr float kMaxSpeed = 100.0f;              // [Units: m/s]
    static constexpr float kMaxAcceleration = 1000.0f;      // [Units: m/s²]
    static constexpr float kMaxAngularSpeed = 100000.0f;    // [Units: degrees/s]
    static constexpr float kMaxStoppingDistance = 1000.0f;  // [Units: m]
    static constexpr float kMinSize = 0.01f;                // [Units: m] radius and height
    static constexpr float kMaxRadius = 10.0f;              // [Units: m]
    static constexpr float kMaxHeight = 100.0f;             // [Units: m]

  private:
    friend class NavService;
    void KeepSettingsInRange();

    float speed_ = 3.5f;
    float acceleration_ = 8.0f;
    float angularSpeed_ = 120.0f;
    float stoppingDistance_ = 0.0f;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    bool isStopped_ = false;

    // Run-time state, kept by the nav service.
    bool registered_ = false;
    int crowdIndex_ = -1;
    bool hasPath_ = false;
    Vec3 destination_{0, 0, 0};
    Vec3 written_{0, 0, 0};        // the position last written to the transform
    unsigned triedVersion_ = ~0u;  // transform version of the last failed placement
    bool warnedOffMesh_ = false;
    float appliedMaxSpeed_ = -1;  // crowd parameters as last sent
    bool paramsDirty_ = true;
    // The last CalculatePath, reused by a SetDestination to the same target
    // before anything moved or the mesh changed (the usual "if a path exists,
    // go there").
    std::unique_ptr<NavPolyPath> cache_;
    Vec3 cacheTarget_{0, 0, 0};
    uint64_t cacheRevision_ = 0;
};

}  // namespace engine
