#pragma once
// The navigation of one Runtime: the nav mesh of its NavMeshSurface, the
// DetourCrowd that moves every NavMeshAgent over it, and the NavMeshObstacle
// boxes carved into it. Created on first use (components reach it themselves).
//
// The mesh is built from the first enabled surface the first time anything
// needs it after that surface was enabled or changed: at the latest in the
// frame's PostUpdate, so the first frame of a loaded scene already walks.
// Disabling or destroying the surface drops the mesh; agents then stand still
// off the mesh until a surface builds a new one, which puts them back on it.
//
// Once per frame, in Phase::PostUpdate (after the components' Update, timers
// and routines; before LateUpdate): re-carves obstacles that moved, takes over
// agent positions that code changed, steps the crowd by the frame's game time
// (nothing moves while it is 0) and writes every agent's position and rotation
// to its object. A destination set in Update or in a routine therefore moves
// the agent in the same frame, and LateUpdate (cameras) sees where it went.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_mesh_path.h"

class dtCrowd;

namespace engine {

struct NavPolyPath;
class NavMeshAgent;
class NavMeshObstacle;
class NavMeshSurface;

class NavService : public Runtime::Service {
  public:
    // Agents (with non-carving obstacles) the crowd holds at once.
    static constexpr int kMaxCrowd = 128;

    NavService();
    ~NavService() override;

    static NavService& Get();   // of the current Runtime, created on first use
    static NavService* Find();  // nullptr when there is none (or no Runtime)

    // The mesh agents walk on, built first if the surface asked for it; nullptr
    // when no surface is enabled or its build failed (logged).
    NavMesh* mesh();
    // The surface that provides the mesh (the first enabled one), or nullptr.
    NavMeshSurface* activeSurface() const;
    // NavMesh::CalculatePath on the current mesh; false (PathInvalid) without one.
    bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path);
    // NavMesh::SamplePosition on the current mesh; false without one.
    bool SamplePosition(const Vec3& position, Vec3& hit, float maxDistance);
    // Agents on the mesh now (not counting obstacles' stand-ins).
    int agentCount() const;

  private:
    friend class NavMeshAgent;
    friend class NavMeshObstacle;
    friend class NavMeshSurface;

    void AddSurface(NavMeshSurface* s);
    void RemoveSurface(NavMeshSurface* s);
    void SurfaceChanged(NavMeshSurface* s);
    bool BuildNow(NavMeshSurface* s);
    void AddAgent(NavMeshAgent* a);
    void RemoveAgent(NavMeshAgent* a);
    void AddObstacle(NavMeshObstacle* o);
    void RemoveObstacle(NavMeshObstacle* o);
    void ObstacleChanged(NavMeshObstacle* o);

    void Step();
    void DropMesh(bool keepPaths);
    void PlaceAgent(NavMeshAgent& a, const Vec3& position);
    void UnplaceAgent(NavMeshAgent& a);
    bool AgentPath(NavMeshAgent& a, const Vec3& target, NavPolyPath& out);
    void InstallPath(NavMeshAgent& a, const NavPolyPath& pp);
    float Remaining(const NavMeshAgent& a);
    void PrepareAgent(NavMeshAgent& a);
    void WriteAgent(NavMeshAgent& a, float dt);
    void ApplyObstacle(NavMeshObstacle& o);
    void ClearObstacle(NavMeshObstacle& o);
    void HoldStandIns();

    Runtime* runtime_ = nullptr;
    int system_ = 0;
    std::vector<NavMeshSurface*> surfaces_;    // enabled, in the order enabled
    std::vector<NavMeshAgent*> agents_;        // enabled
    std::vector<NavMeshObstacle*> obstacles_;  // enabled
    std::unique_ptr<NavMesh> mesh_;
    NavMeshSurface* meshSurface_ = nullptr;  // the surface mesh_ was built from
    bool dirty_ = false;                     // the active surface wants a (re)build
    uint64_t revision_ = 1;                  // bumped whenever polygons change or agents move
    dtCrowd* crowd_ = nullptr;
};

}  // namespace engine
