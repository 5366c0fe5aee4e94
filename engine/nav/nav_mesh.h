#pragma once
// A navigation mesh built by Recast from a NavGeometry and searched by Detour.
// It is tiled (a Detour tile cache) so that obstacle boxes can be carved into it
// and taken out again at run time by rebuilding only the tiles they touch.
//
// Standing on the mesh: a point is on the mesh when a mesh polygon lies within
// sampleDistance() across (x and z) and agentHeight up or down of it; queries
// snap such points to the nearest mesh point.
//
// Not thread-safe; a NavMesh is used from the main thread (the nav service owns
// the scene's one; tests and tools may build their own).

#include <cstdint>
#include <memory>

#include "engine/core/math.h"
#include "engine/nav/nav_build_settings.h"
#include "engine/nav/nav_geometry.h"
#include "engine/nav/nav_mesh_path.h"

namespace engine {

// A box that carves a hole into the mesh: `halfExtents` around `center`, turned
// `yawDegrees` about +Y (left-handed: positive turns +Z toward +X).
struct NavObstacleBox {
    Vec3 center{0, 0, 0};       // [Units: m] world space
    Vec3 halfExtents{0, 0, 0};  // [Units: m] [Limit: >= 0]
    float yawDegrees = 0;       // [Units: degrees]
};

using NavObstacleId = uint32_t;  // 0 is no obstacle

struct NavMeshBuildStats {
    int tiles = 0;      // tiles with a walkable layer
    int polygons = 0;   // polygons of the whole mesh
    float buildMs = 0;  // [Units: ms] wall-clock time of Build
};

class NavMesh {
  public:
    // Builds the mesh. Returns nullptr, with an error log line naming the reason,
    // when the settings are out of range, the geometry has no walkable triangle,
    // or Recast/Detour fail (out of memory, a level too large for the tiling).
    // The layers Recast rasterises for a geometry are kept for the last few
    // geometries built (a level loaded again is built from them, the same mesh
    // without rasterising).
    static std::unique_ptr<NavMesh> Build(const NavGeometry& geometry,
                                          const NavMeshBuildSettings& settings,
                                          NavMeshBuildStats* stats = nullptr);
    // Lets the kept layers go: the next build of any geometry rasterises it.
    static void ForgetKeptBuilds();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    const NavMeshBuildSettings& settings() const;
    // World bounds of the walkable geometry the mesh was built from.
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;
    int polygonCount() const;
    // [Units: m] how far across a point may lie from the mesh and still be on it
    // (2 x agentRadius).
    float sampleDistance() const;

    // Nearest mesh point within `maxDistance` across and agentHeight up or down of
    // `position`; false (and `hit` untouched) when there is none.
    bool SamplePosition(const Vec3& position, Vec3& hit, float maxDistance) const;
    // Fills `path` from `from` to `to` and returns true only when the path is
    // complete: false for a start or target off the mesh (PathInvalid) and for a
    // target the mesh does not connect to the start (PathPartial: the corners end
    // at the reachable point nearest to it).
    bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const;

    // ---- carving obstacles ----
    // Cuts the box, grown by agentRadius across as walls are and reaching
    // agentClimb below its bottom, out of the mesh. The tiles it touches are
    // rebuilt before this returns. Returns 0, with a warning, when
    // settings().maxObstacles boxes carve already. A box should span at most two
    // tiles each way (a larger one carves only part of its area).
    NavObstacleId AddObstacle(const NavObstacleBox& box);
    // Takes a box out again (its tiles rebuilt before this returns); unknown ids
    // are ignored.
    void RemoveObstacle(NavObstacleId id);
    int obstacleCount() const;

    struct Impl;
    Impl& impl() { return *impl_; }  // Detour objects, for the nav module itself

  private:
    NavMesh();
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
