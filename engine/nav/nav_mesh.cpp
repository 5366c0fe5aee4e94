/*
 * Answers position and path queries on a Detour mesh and carves obstacle boxes into it through a
 * tile cache. A path query snaps both ends to polygons, searches a polygon corridor, then pulls it
 * straight into corners. Nearest-polygon answers are remembered in a small ring that the point
 * queries share. Adding or removing an obstacle rebuilds the touched tiles and empties that ring
 * before returning, so later queries see the changed mesh.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/nav/internal/nav_mesh_impl.h"

namespace engine {

namespace {
constexpr int kMaxPathPolys = 1024;
constexpr int kMaxCorners = 256;
}  // namespace

dtStatus NavPassThroughCompressor::compress(const unsigned char* buffer, const int bufferSize,
                                            unsigned char* compressed, const int maxCompressedSize,
                                            int* compressedSize) {
    // The size is checked before copying, as the data is stored as it is and needs as many bytes
    // as it came with.
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

dtStatus NavPassThroughCompressor::decompress(const unsigned char* compressed,
                                              const int compressedSize, unsigned char* buffer,
                                              const int maxBufferSize, int* bufferSize) {
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

void NavMeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                             unsigned short* polyFlags) {
    // Detour's default filter rejects a polygon whose flags are 0, so without this flag no query
    // would find the rebuilt tiles.
    for (int i = 0; i < params->polyCount; ++i) {
        polyAreas[i] = 0;
        polyFlags[i] = kNavPolyWalk;
    }
}

NavMesh::Impl::~Impl() {
    // The query holds a pointer to the mesh, so it goes before the mesh does.
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(navMesh);
}

Vec3 NavMesh::Impl::SampleExtents() const {
    // These are half extents: a radius of 0.5 and a height of 2 reach 1 m across and 2 m up or
    // down.
    const float across = 2 * settings.agentRadius;
    return {across, settings.agentHeight, across};
}

void NavMesh::Impl::FlushTileCache() {
    // A rebuilt tile gets new polygon references, so remembered ones may no longer be valid.
    for (NearestAnswer& a : nearestAnswers) a.valid = false;
    bool upToDate = false;
    // Each call rebuilds one touched tile; a box touches at most a handful.
    for (int guard = 0; !upToDate && guard < 1024; ++guard) {
        // The tile cache sets upToDate once no obstacle request or tile rebuild is waiting. The
        // guard bounds the loop at 1024 calls.
        if (dtStatusFailed(tileCache->update(0, navMesh, &upToDate))) {
            Log::Error("Nav mesh: rebuilding tiles for an obstacle failed");
            return;
        }
    }
}

dtPolyRef NavMesh::Impl::NearestPoly(const Vec3& p, const Vec3& extents, Vec3* nearest) const {
    // The key is compared byte by byte, so 0.0 and -0.0 differ, which costs no more than a
    // repeated search. Misses are remembered too, as ref 0, and leave `nearest` untouched.
    for (const NearestAnswer& a : nearestAnswers)
        if (a.valid && std::memcmp(&a.p, &p, sizeof p) == 0 &&
            std::memcmp(&a.extents, &extents, sizeof extents) == 0) {
            if (a.ref && nearest) *nearest = a.nearest;
            return a.ref;
        }
    dtPolyRef ref = 0;
    // Starting from p makes the distance below zero when Detour finds nothing and leaves the point
    // unset.
    Vec3 out = p;
    if (dtStatusFailed(query->findNearestPoly(Ptr(p), Ptr(extents), &filter, &ref, Ptr(out))))
        ref = 0;
    // Detour picks among polygons whose bounds overlap the box: the point it
    // returns may still lie outside the box.
    const Vec3 d = glm::abs(out - p);
    if (d.x > extents.x + 1e-4f || d.z > extents.z + 1e-4f || d.y > extents.y + 1e-4f) ref = 0;
    // The ring overwrites its oldest entry once it is full.
    nearestAnswers[nextNearestAnswer] = {p, extents, out, ref, true};
    nextNearestAnswer = (nextNearestAnswer + 1) % kNearestAnswers;
    if (ref && nearest) *nearest = out;
    return ref;
}

dtPolyRef NavMesh::Impl::NearestPoly(const Vec3& p, Vec3* nearest) const {
    return NearestPoly(p, SampleExtents(), nearest);
}

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
NavMesh::~NavMesh() = default;

const NavMeshBuildSettings& NavMesh::settings() const {
    return impl_->settings;
}
Vec3 NavMesh::boundsMin() const {
    return impl_->boundsMin;
}
Vec3 NavMesh::boundsMax() const {
    return impl_->boundsMax;
}
float NavMesh::sampleDistance() const {
    return 2 * impl_->settings.agentRadius;
}
int NavMesh::obstacleCount() const {
    return impl_->obstacles;
}

int NavMesh::polygonCount() const {
    const dtNavMesh* nm = impl_->navMesh;
    int n = 0;
    // The mesh has a fixed number of tile slots; an empty one has no header and is passed over.
    for (int i = 0; i < nm->getMaxTiles(); ++i)
        if (const dtMeshTile* t = nm->getTile(i); t && t->header) n += t->header->polyCount;
    return n;
}

bool NavMesh::SamplePosition(const Vec3& position, Vec3& hit, float maxDistance) const {
    Vec3 out;
    if (!impl_->NearestPoly(position, Vec3(maxDistance, impl_->settings.agentHeight, maxDistance),
                            &out))
        return false;
    hit = out;
    return true;
}

bool NavMesh::Impl::FindPolyPath(dtPolyRef startRef, const Vec3& start, const Vec3& to,
                                 NavPolyPath& out) const {
    // Cleared first, so a failed search leaves no polygons of an earlier path behind. `startRef`
    // may be 0, which fails below.
    out.polys.clear();
    out.complete = false;
    out.start = start;
    out.targetRef = NearestPoly(to, &out.target);
    if (!startRef || !out.targetRef) return false;
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    const dtStatus st = query->findPath(startRef, out.targetRef, Ptr(start), Ptr(out.target),
                                        &filter, polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(st) || npolys == 0) return false;
    // Running out of buffer is a detail bit on a successful status, so the first 1024 polygons are
    // still used and the path ends as partial.
    if (st & DT_BUFFER_TOO_SMALL)
        Log::Warning("Nav mesh: a path of more than {} polygons was cut short", kMaxPathPolys);
    out.polys.assign(polys, polys + npolys);
    // Both tests are needed: a path cut short by the buffer may lack the partial bit, but its last
    // polygon is then not the target's.
    out.complete = !dtStatusDetail(st, DT_PARTIAL_RESULT) && polys[npolys - 1] == out.targetRef;
    out.end = out.target;
    if (!out.complete) {
        // The search stopped at the polygon nearest the target: end there.
        query->closestPointOnPoly(polys[npolys - 1], Ptr(out.target), Ptr(out.end), nullptr);
    }
    return true;
}

bool NavMesh::Impl::StraightPath(const NavPolyPath& pp, NavMeshPath& out) const {
    out.ClearCorners();
    float corners[kMaxCorners * 3];
    int ncorners = 0;
    if (dtStatusFailed(query->findStraightPath(Ptr(pp.start), Ptr(pp.end), pp.polys.data(),
                                               static_cast<int>(pp.polys.size()), corners, nullptr,
                                               nullptr, &ncorners, kMaxCorners)) ||
        ncorners == 0)
        return false;
    // Corners come back as packed x, y, z triples: corner 2 is at corners[6] to corners[8].
    out.corners.reserve(ncorners);
    for (int i = 0; i < ncorners; ++i)
        out.corners.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
    out.status = pp.complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

bool NavMesh::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const {
    path.ClearCorners();
    Vec3 start;
    const dtPolyRef startRef = impl_->NearestPoly(from, &start);
    NavPolyPath pp;
    // A partial path also passes this test, so the caller gets its corners and the PathPartial
    // status although the result is false.
    if (!impl_->FindPolyPath(startRef, start, to, pp) || !impl_->StraightPath(pp, path))
        return false;
    return pp.complete;
}

NavObstacleId NavMesh::AddObstacle(const NavObstacleBox& box) {
    Impl& m = *impl_;
    if (m.obstacles >= m.settings.maxObstacles) {
        Log::Warning("Nav mesh: no room for another obstacle ({} carve already)", m.obstacles);
        return 0;
    }
    // Grown like walls, and reaching down to the floor the box stands on.
    const float r = m.settings.agentRadius, climb = m.settings.agentClimb;
    // Negative half extents count as 0. With radius 0.5 and climb 0.4, a box of half extents (1,
    // 1, 1) becomes (1.5, 1.2, 1.5) and its centre drops 0.2: the top stays where it was and the
    // bottom sinks by 0.4.
    const Vec3 half = glm::max(box.halfExtents, Vec3(0)) + Vec3(r, 0.5f * climb, r);
    const Vec3 center = box.center - Vec3(0, 0.5f * climb, 0);
    // Quarter turns are plain axis-aligned boxes: exact, and cheaper to mark.
    const float yaw = math::Repeat360(box.yawDegrees);
    // A yaw of 270 gives 3 quarters, an odd number, so x and z swap; 180 gives 2 and keeps them.
    // 45 is no whole number of quarters and takes the turned-box path.
    const float quarters = std::round(yaw / 90.0f);
    const bool aligned = std::abs(yaw - 90.0f * quarters) < 1e-3f;
    const Vec3 alignedHalf = static_cast<int>(quarters) % 2 ? Vec3(half.z, half.y, half.x) : half;
    // The bounds Detour looks for tiles in (a turned box: its circle).
    const float reach = 1.41f * std::max(half.x, half.z);
    const Vec3 qmin = aligned ? center - alignedHalf : center - Vec3(reach, half.y, reach);
    const Vec3 qmax = aligned ? center + alignedHalf : center + Vec3(reach, half.y, reach);
    dtCompressedTileRef touched[DT_MAX_TOUCHED_TILES];
    int ntouched = 0;
    // Asks for the touched tiles before adding anything, since their count decides whether Detour
    // hears of the box.
    m.tileCache->queryTiles(Ptr(qmin), Ptr(qmax), touched, &ntouched, DT_MAX_TOUCHED_TILES);
    dtObstacleRef ref = 0;
    // A box away from every walkable layer carves nothing; the tile cache would
    // never let go of it, so it is only remembered.
    if (ntouched > 0) {
        dtStatus st;
        if (aligned)
            st = m.tileCache->addBoxObstacle(Ptr(qmin), Ptr(qmax), &ref);
        else  // Detour's box turns +X toward -Z for a positive angle, as ours does
            st = m.tileCache->addBoxObstacle(Ptr(center), Ptr(half), glm::radians(yaw), &ref);
        if (dtStatusFailed(st) || !ref) {
            Log::Warning("Nav mesh: no room for another obstacle ({} carve already)", m.obstacles);
            return 0;
        }
        m.FlushTileCache();
    }
    // Callers get an id of our own, because the Detour reference is 0 for a box that touches no
    // tile. Such a box still counts toward maxObstacles.
    const NavObstacleId id = m.nextObstacle++;
    m.obstacleRefs.emplace(id, ref);
    ++m.obstacles;
    return id;
}

void NavMesh::RemoveObstacle(NavObstacleId id) {
    Impl& m = *impl_;
    auto it = m.obstacleRefs.find(id);
    if (it == m.obstacleRefs.end()) return;
    // Copied out before erase, which invalidates the iterator.
    const dtObstacleRef ref = it->second;
    m.obstacleRefs.erase(it);
    --m.obstacles;
    // removeObstacle only queues the request; the flush rebuilds the tiles and so fills the hole.
    // A ref of 0 carved nothing and needs neither.
    if (ref && dtStatusSucceed(m.tileCache->removeObstacle(ref))) m.FlushTileCache();
}

}  // namespace engine
