#pragma once
// Routes over the level's navigation mesh (the nav service's mesh of the
// loaded level) and the order in which the bot visits its goals.

#include <optional>
#include <vector>

#include "engine/core/math.h"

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
