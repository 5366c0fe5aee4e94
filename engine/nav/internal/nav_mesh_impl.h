#pragma once
// Private to engine/nav: the Detour objects behind a NavMesh.

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <unordered_map>
#include <vector>

#include "engine/nav/nav_mesh.h"

namespace engine {

// Polygon flag every walkable polygon carries; the default query filter needs one.
inline constexpr unsigned short kNavPolyWalk = 0x01;

// The tile cache stores layers uncompressed: levels are small and memory is not
// the constraint, rebuild speed is.
struct NavPassThroughCompressor final : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override;
};

// Gives every polygon the tile cache builds the walk flag and the default area.
struct NavMeshProcess final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override;
};

// A polygon corridor from a start to the mesh point nearest a target.
struct NavPolyPath {
    std::vector<dtPolyRef> polys;
    dtPolyRef targetRef = 0;   // polygon of the snapped target
    Vec3 start{0}, target{0};  // snapped start and target
    Vec3 end{0};               // where the corridor ends: `target` when complete
    bool complete = false;
};

struct NavMesh::Impl {
    NavMeshBuildSettings settings;
    Vec3 boundsMin{0}, boundsMax{0};
    NavPassThroughCompressor compressor;
    dtTileCacheAlloc alloc;
    NavMeshProcess process;
    dtTileCache* tileCache = nullptr;
    dtNavMesh* navMesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int obstacles = 0;
    // Our obstacle ids and their tile-cache boxes (0: a box that carves nothing).
    std::unordered_map<NavObstacleId, dtObstacleRef> obstacleRefs;
    NavObstacleId nextObstacle = 1;

    // The last few NearestPoly answers, for the very same point and box (a
    // patrol's goal, asked for every frame); forgotten when tiles are rebuilt.
    struct NearestAnswer {
        Vec3 p{0}, extents{0}, nearest{0};
        dtPolyRef ref = 0;
        bool valid = false;
    };
    static constexpr int kNearestAnswers = 16;
    mutable NearestAnswer nearestAnswers[kNearestAnswers];
    mutable int nextNearestAnswer = 0;

    ~Impl();
    // Half extents of the box a point searches for its polygon in.
    Vec3 SampleExtents() const;
    // Lets the tile cache rebuild every tile that obstacle changes touched.
    void FlushTileCache();
    // Nearest polygon to `p` with its nearest point within `extents` (each
    // axis); 0 when none.
    dtPolyRef NearestPoly(const Vec3& p, const Vec3& extents, Vec3* nearest) const;
    // The same within SampleExtents().
    dtPolyRef NearestPoly(const Vec3& p, Vec3* nearest) const;
    // A* from `start` on `startRef` toward `to`. False when `to` is off the mesh
    // or the search finds nothing at all.
    bool FindPolyPath(dtPolyRef startRef, const Vec3& start, const Vec3& to,
                      NavPolyPath& out) const;
    // Corners of `pp` into `out` (status complete or partial); false on failure.
    bool StraightPath(const NavPolyPath& pp, NavMeshPath& out) const;
};

inline const float* Ptr(const Vec3& v) {
    return &v.x;
}
inline float* Ptr(Vec3& v) {
    return &v.x;
}

}  // namespace engine
