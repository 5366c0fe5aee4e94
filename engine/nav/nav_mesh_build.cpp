// Recast half of NavMesh: rasterises the geometry tile by tile into heightfield
// layers and hands them to a Detour tile cache, which turns them into nav mesh
// tiles (and rebuilds them later when obstacles carve).

#include <DetourCommon.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>

#include "engine/core/log.h"
#include "engine/nav/internal/nav_mesh_impl.h"

namespace engine {

namespace {

// A tile holds one layer per floor above another; the game's levels are flat.
constexpr int kMaxLayersPerTile = 4;

// Passes Recast's errors and warnings on to the engine log and drops its progress messages; the
// build timers stay off.
class RecastContext final : public rcContext {
  public:
    RecastContext() : rcContext(true) { enableTimer(false); }

  protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // The text comes with its length, so the view needs no terminator.
        const std::string_view text(msg, static_cast<size_t>(len));
        if (category == RC_LOG_ERROR)
            Log::Error("Nav mesh build: {}", text);
        else if (category == RC_LOG_WARNING)
            Log::Warning("Nav mesh build: {}", text);
    }
};

// Beyond these the voxel counts Recast works in no longer fit its integers
// (an agent a billion metres wide loops the crowd for ever); no level of a
// game comes near them.
constexpr float kMaxAgentSize = 100.0f;              // [Units: m] radius, height and climb
constexpr float kMinCell = 0.01f, kMaxCell = 10.0f;  // [Units: m]
// With the finest cell of 0.01 m this caps agentRadius at 1 m, long before kMaxAgentSize does.
constexpr float kMaxRadiusCells = 100.0f;
constexpr float kMaxEdgeErrorCells = 100.0f;
// Cells across the walkable area each way; keeps the tile count's arithmetic in int.
constexpr double kMaxGridCells = 1 << 20;

// Tests the fields in order and logs the first that is out of range. Build calls it before it
// divides by cellSize or cellHeight, so those divisors are at least 0.01 from then on.
bool ValidSettings(const NavMeshBuildSettings& s) {
    auto bad = [](const char* field, float value) {
        Log::Error("Nav mesh build: {} = {} is out of range", field, value);
        return false;
    };
    // Written so that NaN fails every test.
    auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    if (!(s.agentRadius > 0 && s.agentRadius <= kMaxAgentSize))
        return bad("agentRadius", s.agentRadius);
    if (!(s.agentHeight > 0 && s.agentHeight <= kMaxAgentSize))
        return bad("agentHeight", s.agentHeight);
    if (!within(s.agentClimb, 0, kMaxAgentSize)) return bad("agentClimb", s.agentClimb);
    if (!within(s.agentSlope, 0, 89)) return bad("agentSlope", s.agentSlope);
    if (!within(s.cellSize, kMinCell, kMaxCell)) return bad("cellSize", s.cellSize);
    if (!within(s.cellHeight, kMinCell, kMaxCell)) return bad("cellHeight", s.cellHeight);
    if (s.tileSize < 16 || s.tileSize > 200) return bad("tileSize", float(s.tileSize));
    if (!within(s.maxEdgeError, 0, kMaxEdgeErrorCells)) return bad("maxEdgeError", s.maxEdgeError);
    if (s.maxObstacles < 1 || s.maxObstacles > 65535)
        return bad("maxObstacles", float(s.maxObstacles));
    // A limit in metres is not enough: a radius of 50 m passes the test above, but with cells of
    // 0.1 m it is 500 cells and is refused here.
    if (s.agentRadius / s.cellSize > kMaxRadiusCells)
        return bad("agentRadius / cellSize", s.agentRadius / s.cellSize);
    // Recast caps the clearance of a compact span at 255 cells, so an agent needing more than that
    // could stand nowhere. A height of 3 m in cells of 0.01 m is 300 and is refused.
    if (s.agentHeight / s.cellHeight > 250)
        return bad("agentHeight / cellHeight", s.agentHeight / s.cellHeight);
    if (s.agentClimb / s.cellHeight > 250)
        return bad("agentClimb / cellHeight", s.agentClimb / s.cellHeight);
    return true;
}

// What the tile loop needs of a triangle: indices into the geometry's vertices, the Recast area,
// and the footprint in x and z by which a tile skips triangles that do not reach it.
struct Triangle {
    int v[3];
    unsigned char area;
    float minX, minZ, maxX, maxZ;
};

// Frees Recast objects on every way out of a tile build.
struct TileScratch {
    rcHeightfield* hf = rcAllocHeightfield();
    rcCompactHeightfield* chf = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
    ~TileScratch() {
        rcFreeHeightField(hf);
        rcFreeCompactHeightfield(chf);
        rcFreeHeightfieldLayerSet(layers);
    }
};

// Every load of a level builds its mesh again from the very same geometry.
// The layers Recast rasterised are kept for the last few geometries built; a
// build of one of them again hands the tile cache those layers in the same
// order without rasterising anything: the same mesh, tile for tile.
struct KeptTile {
    // Place in the tile grid, counted in tiles from the grid's origin, not in metres.
    int tx = 0, tz = 0;
    std::vector<std::vector<unsigned char>> layers;  // compressed, as the tile cache stores them
};
// The complete input is stored beside the tiles because it is the key. Comparing it by value means
// that two different geometries can never be taken for one another.
struct KeptBuild {
    NavMeshBuildSettings settings;
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    std::vector<NavSurfaceKind> kinds;
    std::vector<KeptTile> tiles;
};
constexpr size_t kKeptBuilds = 6;

// Shared by all calls of Build in the process and not locked, so builds must not overlap on
// several threads.
std::deque<KeptBuild>& KeptBuilds() {
    static std::deque<KeptBuild> kept;
    return kept;
}

// The small comparisons come first and the vertices last, so a mismatch is mostly found early. The
// pointer is good until its entry is pushed out or the list is cleared.
const KeptBuild* FindKept(const NavGeometry& g, const NavMeshBuildSettings& s) {
    for (const KeptBuild& k : KeptBuilds())
        if (k.settings == s && k.kinds == g.kinds() && k.indices == g.indices() &&
            k.vertices == g.vertices())
            return &k;
    return nullptr;
}

}  // namespace

// Meshes already built are not affected: they hold their own copies of the layers. The next build
// of any geometry rasterises again.
void NavMesh::ForgetKeptBuilds() {
    KeptBuilds().clear();
}

// Works in stages: check the settings, sort the triangles, lay out the grid, set up Detour, then
// either replay kept layers or rasterise new ones. Any failure returns null and leaves stats
// untouched.
std::unique_ptr<NavMesh> NavMesh::Build(const NavGeometry& geometry,
                                        const NavMeshBuildSettings& settings,
                                        NavMeshBuildStats* stats) {
    const auto t0 = std::chrono::steady_clock::now();
    if (!ValidSettings(settings)) return nullptr;
    const NavMeshBuildSettings& s = settings;

    // ---- triangles: walkable ones no steeper than the slope, the rest solid ----
    const std::vector<Vec3>& verts = geometry.vertices();
    // The y of a face's unit normal is the cosine of its slope. For a slope of 45 degrees the
    // limit is about 0.707; a face at 60 degrees has 0.5 and is too steep.
    const float minNormalY = std::cos(glm::radians(s.agentSlope));
    std::vector<Triangle> tris;
    tris.reserve(geometry.triangleCount());
    // Starts inside out, so the first walkable corner sets both ends. If it is still inside out
    // after the loop, no triangle was walkable.
    Vec3 walkMin(std::numeric_limits<float>::max()), walkMax(-std::numeric_limits<float>::max());
    for (int i = 0; i < geometry.triangleCount(); ++i) {
        Triangle t{};
        const Vec3* p[3];
        for (int k = 0; k < 3; ++k) {
            t.v[k] = geometry.indices()[3 * i + k];
            p[k] = &verts[t.v[k]];
        }
        // The direction of this normal depends on the winding, so the slope test below takes the
        // absolute y: a floor counts whichever way round its corners are listed.
        const Vec3 n = glm::cross(*p[1] - *p[0], *p[2] - *p[0]);
        const float len = glm::length(n);
        // Negated so that a NaN length from bad coordinates is skipped too, before anything is
        // divided by it.
        if (!(len > 1e-12f)) continue;  // degenerate
        const bool walkable =
            geometry.kinds()[i] == NavSurfaceKind::Walkable && std::abs(n.y) / len >= minNormalY;
        // Steep faces and obstacles stay in the list with the null area: they still fill voxels,
        // and so block floor and headroom, but give no mesh themselves.
        t.area = walkable ? RC_WALKABLE_AREA : RC_NULL_AREA;
        t.minX = std::min({p[0]->x, p[1]->x, p[2]->x});
        t.maxX = std::max({p[0]->x, p[1]->x, p[2]->x});
        t.minZ = std::min({p[0]->z, p[1]->z, p[2]->z});
        t.maxZ = std::max({p[0]->z, p[1]->z, p[2]->z});
        // Only walkable triangles stretch the grid. Walls far outside the floor add no tiles.
        if (walkable)
            for (auto* q : p) walkMin = glm::min(walkMin, *q), walkMax = glm::max(walkMax, *q);
        tris.push_back(t);
    }
    if (walkMin.x > walkMax.x) {
        Log::Error("Nav mesh build: no walkable triangle among {} triangles",
                   geometry.triangleCount());
        return nullptr;
    }

    // ---- grid: origin on whole cells. Recast puts a flat face on top of the
    // cell it falls in (a whole cell up when it lies on a cell boundary), so the
    // origin sits a hair above a boundary: floors at round heights then end a
    // hair, not a cell, above themselves. ----
    const float cs = s.cellSize, ch = s.cellHeight;
    // Counted in double and checked before any cast, because converting a float that is too large
    // for int is undefined.
    const double cellsX = (double(walkMax.x) - walkMin.x) / cs;
    const double cellsZ = (double(walkMax.z) - walkMin.z) / cs;
    // x and z need no finiteness test of their own: an infinite extent gives an infinite or NaN
    // cell count, and the negated comparisons refuse both.
    if (!std::isfinite(walkMin.y) || !std::isfinite(walkMax.y) || !(cellsX <= kMaxGridCells) ||
        !(cellsZ <= kMaxGridCells)) {
        Log::Error(
            "Nav mesh build: the walkable area from ({}, {}, {}) to ({}, {}, {}) is too large for "
            "cells of {} m",
            walkMin.x, walkMin.y, walkMin.z, walkMax.x, walkMax.y, walkMax.z, cs);
        return nullptr;
    }
    // With ch 0.25 and the lowest floor at 1.0 the origin is 1.0 - 0.25 + 0.0025 = 0.7525. The
    // floor lies 0.2475 above it, inside the first cell, whose top is at 1.0025.
    Vec3 orig{std::floor(walkMin.x / cs) * cs, std::floor(walkMin.y / ch) * ch - ch + 0.01f * ch,
              std::floor(walkMin.z / cs) * cs};
    // Leaves an agent's height above the highest floor, so that a ceiling too low for it is still
    // rasterised there.
    const float topY = walkMax.y + s.agentHeight + 2 * ch;
    // The extra cell covers a far edge that falls exactly on a cell boundary.
    const int gridW = static_cast<int>(std::ceil((walkMax.x - orig.x) / cs)) + 1;
    const int gridH = static_cast<int>(std::ceil((walkMax.z - orig.z) / cs)) + 1;
    const int ts = s.tileSize;
    // Rounds up to whole tiles: 41 cells in tiles of 32 give (41 + 31) / 32 = 2.
    const int tilesX = (gridW + ts - 1) / ts, tilesZ = (gridH + ts - 1) / ts;
    const int maxTiles = tilesX * tilesZ * kMaxLayersPerTile;
    // The limit counts layers, not squares of the grid: at four layers each, 16384 is reached by
    // 64 x 64 tiles.
    if (maxTiles > (1 << 14)) {
        Log::Error(
            "Nav mesh build: {} x {} tiles is more than the tiling holds; raise tileSize or "
            "cellSize",
            tilesX, tilesZ);
        return nullptr;
    }

    rcConfig cfg{};
    cfg.cs = cs;
    cfg.ch = ch;
    cfg.walkableSlopeAngle = s.agentSlope;
    // Rounding goes against the agent: height and radius up, climb down. With ch 0.25, a height of
    // 1.8 m is 7.2 and becomes 8 cells, while a climb of 0.4 m is 1.6 and becomes 1.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / ch));
    // The small subtraction keeps float error from costing a whole cell: 3.00001 gives 3, while
    // 3.2 still gives 4.
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cs - 1e-4f));
    cfg.tileSize = ts;
    // Each tile also rasterises this many cells of its neighbours, so erosion near its edge sees
    // the walls beyond. Without them the floor would shrink back from every seam.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = ts + 2 * cfg.borderSize;
    cfg.height = ts + 2 * cfg.borderSize;
    // With tiles of 200 cells, a radius of 24 cells makes 200 + 2 * 27 = 254 and passes; 25 makes
    // 256 and fails.
    if (cfg.width > 255) {
        Log::Error("Nav mesh build: tile of {} cells with its border is wider than 255 cells",
                   cfg.width);
        return nullptr;
    }

    auto mesh = std::unique_ptr<NavMesh>(new NavMesh());
    Impl& m = *mesh->impl_;
    m.settings = s;
    m.boundsMin = walkMin;
    m.boundsMax = walkMax;

    // ---- Detour: the tile cache and the mesh it fills ----
    dtTileCacheParams tcp{};
    dtVcopy(tcp.orig, Ptr(orig));
    tcp.cs = cs;
    tcp.ch = ch;
    tcp.width = ts;
    tcp.height = ts;
    // The tile cache takes the agent's sizes in metres, unlike rcConfig above, which holds them in
    // cells.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.agentClimb;
    tcp.maxSimplificationError = s.maxEdgeError;
    tcp.maxTiles = maxTiles;
    tcp.maxObstacles = s.maxObstacles;
    m.tileCache = dtAllocTileCache();
    // The tile cache keeps these pointers and uses them whenever it rebuilds a tile, so the three
    // helpers must live as long as it does.
    if (!m.tileCache ||
        dtStatusFailed(m.tileCache->init(&tcp, &m.alloc, &m.compressor, &m.process))) {
        Log::Error("Nav mesh build: the tile cache could not be set up");
        return nullptr;
    }
    dtNavMeshParams nmp{};
    // Origin and tile size must match the tile cache, or the same tx, tz would mean different
    // places in the two.
    dtVcopy(nmp.orig, Ptr(orig));
    nmp.tileWidth = ts * cs;
    nmp.tileHeight = ts * cs;
    // Tile and polygon numbers share 22 bits of a polygon reference. With 100 possible tiles the
    // next power of two is 128, so 7 bits go to tiles and 15 are left: 32768 polygons a tile.
    const int tileBits = std::min(static_cast<int>(dtIlog2(dtNextPow2(maxTiles))), 14);
    nmp.maxTiles = 1 << tileBits;
    nmp.maxPolys = 1 << (22 - tileBits);
    m.navMesh = dtAllocNavMesh();
    if (!m.navMesh || dtStatusFailed(m.navMesh->init(&nmp))) {
        Log::Error("Nav mesh build: the Detour mesh could not be set up");
        return nullptr;
    }
    m.query = dtAllocNavMeshQuery();
    if (!m.query || dtStatusFailed(m.query->init(m.navMesh, 4096))) {
        Log::Error("Nav mesh build: the Detour query could not be set up");
        return nullptr;
    }

    int builtTiles = 0;
    // A hit skips only the rasterising. The tile cache and mesh above are new for each build, and
    // Detour still turns every layer into polygons.
    if (const KeptBuild* kept = FindKept(geometry, s)) {
        for (const KeptTile& tile : kept->tiles) {
            for (const std::vector<unsigned char>& layer : tile.layers) {
                // The tile cache will own and free this buffer, so it gets a copy made with
                // Detour's allocator and the kept layer stays for later builds.
                auto* data = static_cast<unsigned char*>(
                    dtAlloc(static_cast<int>(layer.size()), DT_ALLOC_PERM));
                if (!data) {
                    Log::Error("Nav mesh build: out of memory at tile {}, {}", tile.tx, tile.tz);
                    return nullptr;
                }
                std::memcpy(data, layer.data(), layer.size());
                if (dtStatusFailed(m.tileCache->addTile(data, static_cast<int>(layer.size()),
                                                        DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
                    // Ownership passes only when addTile succeeds; after a failure the buffer is
                    // still ours to free.
                    dtFree(data);
                    Log::Error("Nav mesh build: the tile cache is full at tile {}, {}", tile.tx,
                               tile.tz);
                    return nullptr;
                }
            }
            // Called once per tile after its last layer is added, because it builds all the layers
            // stored at these coordinates.
            if (dtStatusFailed(m.tileCache->buildNavMeshTilesAt(tile.tx, tile.tz, m.navMesh))) {
                Log::Error("Nav mesh build: Detour could not build tile {}, {}", tile.tx, tile.tz);
                return nullptr;
            }
            ++builtTiles;
        }
        if (stats) {
            stats->tiles = builtTiles;
            stats->polygons = mesh->polygonCount();
            stats->buildMs =
                std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
        }
        return mesh;
    }

    // ---- rasterise each tile into layers ----
    KeptBuild record{s, verts, geometry.indices(), geometry.kinds(), {}};
    RecastContext ctx;
    const float tileW = ts * cs, border = cfg.borderSize * cs;
    for (int tz = 0; tz < tilesZ; ++tz) {
        for (int tx = 0; tx < tilesX; ++tx) {
            // The tile's own square grown by the border. With tiles of 8 m and a border of 1.25 m,
            // tile 1 spans 6.75 to 17.25 m from the origin.
            const float bmin[3] = {orig.x + tx * tileW - border, orig.y,
                                   orig.z + tz * tileW - border};
            const float bmax[3] = {orig.x + (tx + 1) * tileW + border, topY,
                                   orig.z + (tz + 1) * tileW + border};
            TileScratch tile;
            if (!tile.hf || !tile.chf || !tile.layers ||
                !rcCreateHeightfield(&ctx, *tile.hf, cfg.width, cfg.height, bmin, bmax, cs, ch)) {
                Log::Error("Nav mesh build: out of memory at tile {}, {}", tx, tz);
                return nullptr;
            }
            int rasterised = 0;
            for (const Triangle& t : tris) {
                // Tested against the bounds with the border, so a triangle that lies only in the
                // border still takes part. One that merely touches the edge is kept.
                if (t.maxX < bmin[0] || t.minX > bmax[0] || t.maxZ < bmin[2] || t.minZ > bmax[2])
                    continue;
                if (!rcRasterizeTriangle(&ctx, Ptr(verts[t.v[0]]), Ptr(verts[t.v[1]]),
                                         Ptr(verts[t.v[2]]), t.area, *tile.hf, cfg.walkableClimb))
                    return nullptr;
                ++rasterised;
            }
            // Nothing reaches this tile, so it gets neither layers nor an entry in the record.
            if (rasterised == 0) continue;
            // This filter makes low things on walkable floor walkable, and the next two take away
            // ledges and spots without headroom. Run after them, it could give back what they
            // removed.
            rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *tile.hf);
            rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *tile.hf);
            rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *tile.hf);
            // Erosion takes walkableRadius cells off around every wall and edge. Paths are made
            // for the agent's centre, and this keeps its body clear.
            if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *tile.hf,
                                           *tile.chf) ||
                !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *tile.chf) ||
                !rcBuildHeightfieldLayers(&ctx, *tile.chf, cfg.borderSize, cfg.walkableHeight,
                                          *tile.layers))
                return nullptr;
            // maxTiles reckons with four layers a tile, so further ones are dropped.
            const int nlayers = std::min(tile.layers->nlayers, kMaxLayersPerTile);
            if (tile.layers->nlayers > kMaxLayersPerTile)
                Log::Warning(
                    "Nav mesh build: tile {}, {} has {} floors above each other; only {} are kept",
                    tx, tz, tile.layers->nlayers, kMaxLayersPerTile);
            for (int i = 0; i < nlayers; ++i) {
                const rcHeightfieldLayer& layer = tile.layers->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // The tile cache names the second grid axis y; here it is the world's z.
                header.ty = tz;
                header.tlayer = i;
                dtVcopy(header.bmin, layer.bmin);
                dtVcopy(header.bmax, layer.bmax);
                // A layer covers the tile without its border, at most 200 cells, so a byte holds
                // its sizes.
                header.width = static_cast<unsigned char>(layer.width);
                header.height = static_cast<unsigned char>(layer.height);
                header.minx = static_cast<unsigned char>(layer.minx);
                header.maxx = static_cast<unsigned char>(layer.maxx);
                header.miny = static_cast<unsigned char>(layer.miny);
                header.maxy = static_cast<unsigned char>(layer.maxy);
                header.hmin = static_cast<unsigned short>(layer.hmin);
                header.hmax = static_cast<unsigned short>(layer.hmax);
                unsigned char* data = nullptr;
                int size = 0;
                if (dtStatusFailed(dtBuildTileCacheLayer(&m.compressor, &header, layer.heights,
                                                         layer.areas, layer.cons, &data, &size))) {
                    Log::Error("Nav mesh build: layer {} of tile {}, {} could not be stored", i, tx,
                               tz);
                    return nullptr;
                }
                // Only tiles with at least one layer are recorded, which are the very ones that
                // are built below.
                if (i == 0) record.tiles.push_back({tx, tz, {}});
                // Copied before addTile, since the buffer belongs to the tile cache afterwards.
                record.tiles.back().layers.emplace_back(data, data + size);
                if (dtStatusFailed(
                        m.tileCache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
                    dtFree(data);
                    Log::Error("Nav mesh build: the tile cache is full at tile {}, {}", tx, tz);
                    return nullptr;
                }
            }
            // Geometry was there, but no floor was left after filtering and erosion.
            if (nlayers == 0) continue;
            if (dtStatusFailed(m.tileCache->buildNavMeshTilesAt(tx, tz, m.navMesh))) {
                Log::Error("Nav mesh build: Detour could not build tile {}, {}", tx, tz);
                return nullptr;
            }
            ++builtTiles;
        }
    }

    std::deque<KeptBuild>& keptBuilds = KeptBuilds();
    // Only a complete build gets here, so a failed one is never replayed. A hit does not move its
    // entry, so the oldest build goes first: after six builds a seventh drops the first, even if
    // that was just reused.
    keptBuilds.push_front(std::move(record));
    if (keptBuilds.size() > kKeptBuilds) keptBuilds.pop_back();

    if (stats) {
        stats->tiles = builtTiles;
        stats->polygons = mesh->polygonCount();
        stats->buildMs =
            std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    return mesh;
}

}  // namespace engine
