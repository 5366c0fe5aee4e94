#pragma once
// How Recast turns geometry into a navigation mesh: the agent the mesh is made
// for, and the voxel grid it is rasterised on. One set per scene (authored on
// its NavMeshSurface) or per call of NavMesh::Build.

namespace engine {

struct NavMeshBuildSettings {
    // ---- the agent the mesh is made for ----
    float agentRadius = 0.5f;  // [Units: m] [Limit: > 0] walkable area keeps this far from walls
    float agentHeight = 2.0f;  // [Units: m] [Limit: > 0] clearance needed under ceilings
    float agentClimb = 0.4f;   // [Units: m] [Limit: >= 0] highest step walked up
    float agentSlope = 45.0f;  // [Units: degrees] [Limit: 0 .. 89] steepest walkable floor

    // ---- the voxel grid ----
    // The mesh lies at most a cell above the floors it covers (floors at whole
    // multiples of cellHeight: almost exactly on them); the agent radius is best
    // a whole number of cells, as walls keep agents ceil(radius / cellSize) cells away.
    float cellSize = 0.25f;     // [Units: m] [Limit: > 0] horizontal voxel size
    float cellHeight = 0.125f;  // [Units: m] [Limit: > 0] vertical voxel size
    int tileSize =
        48;  // [Units: cells] [Limit: 16 .. 200] tile edge; obstacles rebuild whole tiles

    float maxEdgeError =
        1.3f;                // [Units: cells] [Limit: >= 0] how far outlines may stray from voxels
    int maxObstacles = 128;  // [Limit: 1 .. 65535] NavMeshObstacle boxes that may carve at once

    bool operator==(const NavMeshBuildSettings&) const = default;
};

}  // namespace engine
