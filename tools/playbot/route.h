#pragma once
// Routes over the level's navigation mesh (the nav service's mesh of the
// loaded level) and the order in which the bot visits its goals.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace playbot {

struct Route {
    std::vector<engine::Vec3> corners;  // from the start to the end, both included
    float length = 0;                   // [Units: m] along the corners
    bool complete = false;              // reaches the goal (else ends as near as the mesh allows)
};

// The nearest mesh point within `maxDistance` metres across (and the agent's
// height up or down); nullopt without a mesh or when none is that near.
std::optional<engine::Vec3> SnapToMesh(const engine::Vec3& point, float maxDistance = 2.0f);

// A route from `from` to `to`, both snapped to the mesh first. nullopt when
// there is no mesh or either point is off it; a goal the mesh does not connect
// gives a route with `complete` false.
std::optional<Route> FindRoute(const engine::Vec3& from, const engine::Vec3& to);

// Path length between two points [Units: m]; +infinity when no complete route joins them.
float RouteLength(const engine::Vec3& from, const engine::Vec3& to);

// The answers of SnapToMesh, FindRoute and RouteLength kept over frames for
// as long as the mesh they were found on stays as it is, so that a planner
// asking the same question again (the same points, bit for bit) gets the
// very answer a search would give without searching. The free functions use
// the memo of an open Use scope; without one they always search.
//
// The mesh counts as unchanged while it is the same mesh (its address, bounds
// and obstacle count) and the obstacle boxes carved into it (BeginFrame) are
// the same. An obstacle
// that moved may be cut again a frame later: after any change of the boxes the
// answers are forgotten on the next frame too.
class RouteMemo {
  public:
    // Once a frame, before its queries: the boxes cut into the mesh now.
    void BeginFrame(const std::vector<engine::NavObstacleBox>& carved);
    void Clear();
    // Queries answered from the memo (and searched ones kept) since the last Clear.
    int64_t hits() const { return hits_; }
    int64_t misses() const { return misses_; }

    // While it lives, the route queries on this thread go through `memo`.
    class Use {
      public:
        explicit Use(RouteMemo& memo);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

      private:
        RouteMemo* previous_;
    };

  private:
    friend std::optional<engine::Vec3> SnapToMesh(const engine::Vec3&, float);
    friend std::optional<Route> FindRoute(const engine::Vec3&, const engine::Vec3&);

    // Two points (or a point and a distance), bit for bit.
    struct Key {
        uint32_t bits[6];
        bool operator==(const Key& o) const;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    template <class T>
    struct Kept {
        T answer;
        int64_t used = 0;  // the frame it was last asked for
    };
    // False without a mesh; clears the memo when the mesh is not the one the
    // answers are of.
    bool Valid(const engine::NavMesh* mesh);
    static Key KeyOf(const engine::Vec3& a, const engine::Vec3& b);

    std::unordered_map<Key, Kept<std::optional<engine::Vec3>>, KeyHash> snaps_;
    std::unordered_map<Key, Kept<std::optional<Route>>, KeyHash> routes_;
    std::vector<engine::NavObstacleBox> carved_;
    bool carvedChanged_ = false;
    const engine::NavMesh* mesh_ = nullptr;
    engine::Vec3 meshLow_{0, 0, 0}, meshHigh_{0, 0, 0};
    int meshObstacles_ = -1;
    int64_t frame_ = 0;
    int64_t hits_ = 0, misses_ = 0;
};

// The order in which to visit every one of `goals` starting at `start` and
// ending at `finish` (when given) with the least total route length: exact for
// up to 12 goals, nearest first beyond. Unreachable goals come last, in their
// given order. Returns indices into `goals`.
std::vector<int> PlanTour(const engine::Vec3& start, const std::vector<engine::Vec3>& goals,
                          const std::optional<engine::Vec3>& finish);

// Orders goals by the lengths between them: `dist[i][j]` from point i to j,
// where points 0..n-1 are the goals, n the start and n+1 the finish (when
// `hasFinish`). Infinite lengths mark unreachable pairs. The planner behind
// PlanTour, for callers that have their own lengths.
std::vector<int> PlanTourFromLengths(const std::vector<std::vector<float>>& dist, int goalCount,
                                     bool hasFinish);

}  // namespace playbot
