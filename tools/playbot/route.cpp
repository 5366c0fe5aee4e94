/*
 * Answers route questions on the nav service's mesh and turns route lengths into a visiting order.
 * A tour request measures its point pairs through the route search, which snaps both ends before
 * asking for a path; the order is then worked out from the length table alone. Route and snap
 * searches consult a memo while one is installed on the current thread, and search directly
 * otherwise. The memo relies on being told the carved boxes each frame before the queries, and
 * compares the mesh itself at each lookup.
 */
#include "tools/playbot/route.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/nav/nav_mesh_path.h"
#include "engine/nav/nav_service.h"

namespace playbot {

using engine::Vec3;

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
// The exact planner's tables hold 2^m * m entries: 12 goals take 4096 * 12 = 49152, and one more
// goal slightly more than doubles that.
constexpr int kExactGoals = 12;
// Answers not asked for in this many frames are let go.
constexpr int64_t kMemoFrames = 30;

// Null means no memo is in use. Being per thread, a memo installed on one thread is not seen by
// queries on another.
thread_local RouteMemo* gMemo = nullptr;

// Compares exactly, without a tolerance, so the slightest drift of a box counts as a change.
bool SameBox(const engine::NavObstacleBox& a, const engine::NavObstacleBox& b) {
    return a.center == b.center && a.halfExtents == b.halfExtents && a.yawDegrees == b.yawDegrees;
}

// The mesh the queries run on now (built first when due, as a query builds
// it); nullptr without one.
engine::NavMesh* CurrentMesh() {
    engine::NavService* nav = engine::NavService::Find();
    return nav ? nav->mesh() : nullptr;
}

std::optional<Vec3> SearchSnap(const Vec3& point, float maxDistance) {
    engine::NavService* nav = engine::NavService::Find();
    if (!nav) return std::nullopt;
    Vec3 hit;
    if (!nav->SamplePosition(point, hit, maxDistance)) return std::nullopt;
    return hit;
}
}  // namespace

// Comparing bits rather than floats keeps equality in step with the hash: 0.0 and -0.0 are
// different keys, and a NaN matches its own bit pattern.
bool RouteMemo::Key::operator==(const Key& o) const {
    return std::equal(std::begin(bits), std::end(bits), std::begin(o.bits));
}

size_t RouteMemo::KeyHash::operator()(const Key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

// The order of the points matters: a route from a to b and one from b to a are separate entries.
RouteMemo::Key RouteMemo::KeyOf(const Vec3& a, const Vec3& b) {
    // The floats' bits (the browser build's library has no std::bit_cast).
    const float values[6] = {a.x, a.y, a.z, b.x, b.y, b.z};
    Key k;
    static_assert(sizeof(k.bits) == sizeof(values));
    std::memcpy(k.bits, values, sizeof(values));
    return k;
}

void RouteMemo::Clear() {
    snaps_.clear();
    routes_.clear();
}

// If a box moves in frame 10 and then rests, answers are dropped in frames 10 and 11 and kept from
// frame 12 on.
void RouteMemo::BeginFrame(const std::vector<engine::NavObstacleBox>& carved) {
    ++frame_;
    const bool same = carved.size() == carved_.size() &&
                      std::equal(carved.begin(), carved.end(), carved_.begin(), SameBox);
    if (!same) {
        carved_ = carved;
        carvedChanged_ = true;
        Clear();
    } else if (carvedChanged_) {
        // A moved box is cut again in the frame after it was seen moving at the latest.
        carvedChanged_ = false;
        Clear();
    }
    // The sweep runs only every 30th frame, so unused entries outlive the limit by varying
    // amounts: one last used in frame 29 goes in frame 60, one last used in frame 30 stays until
    // frame 90.
    if (frame_ % kMemoFrames == 0) {
        std::erase_if(snaps_, [&](const auto& e) { return frame_ - e.second.used > kMemoFrames; });
        std::erase_if(routes_, [&](const auto& e) { return frame_ - e.second.used > kMemoFrames; });
    }
}

bool RouteMemo::Valid(const engine::NavMesh* mesh) {
    // Nothing is cleared here; the kept answers are compared again once there is a mesh.
    if (!mesh) return false;
    // A mesh built anew may come at the address of one let go: its bounds and
    // obstacles tell it apart from the one the answers are of.
    const Vec3 low = mesh->boundsMin(), high = mesh->boundsMax();
    const int obstacles = mesh->obstacleCount();
    if (mesh != mesh_ || low != meshLow_ || high != meshHigh_ || obstacles != meshObstacles_) {
        Clear();
        mesh_ = mesh;
        meshLow_ = low;
        meshHigh_ = high;
        meshObstacles_ = obstacles;
    }
    return true;
}

// Scopes may nest: each remembers the memo it displaced and puts it back, so they must end in
// reverse order, and the memo must outlive its scope.
RouteMemo::Use::Use(RouteMemo& memo) : previous_(gMemo) {
    gMemo = &memo;
}

RouteMemo::Use::~Use() {
    gMemo = previous_;
}

std::optional<Vec3> SnapToMesh(const Vec3& point, float maxDistance) {
    RouteMemo* memo = gMemo;
    if (!memo || !memo->Valid(CurrentMesh())) return SearchSnap(point, maxDistance);
    // The distance is part of the key, so one point asked for with two limits gets two entries. A
    // failed snap is kept as well, as an empty answer.
    auto [it, fresh] = memo->snaps_.try_emplace(RouteMemo::KeyOf(point, Vec3(maxDistance, 0, 0)));
    if (fresh) {
        it->second.answer = SearchSnap(point, maxDistance);
        ++memo->misses_;
    } else {
        ++memo->hits_;
    }
    it->second.used = memo->frame_;
    return it->second.answer;
}

namespace {
std::optional<Route> SearchRoute(const Vec3& from, const Vec3& to) {
    const auto a = SnapToMesh(from);
    const auto b = SnapToMesh(to);
    if (!a || !b) return std::nullopt;
    engine::NavMeshPath path;
    const bool complete = engine::NavService::Get().CalculatePath(*a, *b, path);
    // A partial path passes this test and is returned with `complete` false.
    if (path.status == engine::NavMeshPathStatus::PathInvalid || path.corners.empty())
        return std::nullopt;
    Route r;
    r.corners = std::move(path.corners);
    r.complete = complete;
    // Corners (0,0,0), (3,0,0), (3,0,4) add up to 3 + 4 = 7; a single corner leaves the length at
    // 0.
    for (size_t i = 1; i < r.corners.size(); ++i)
        r.length += glm::distance(r.corners[i - 1], r.corners[i]);
    return r;
}
}  // namespace

std::optional<Route> FindRoute(const Vec3& from, const Vec3& to) {
    RouteMemo* memo = gMemo;
    if (!memo || !memo->Valid(CurrentMesh())) return SearchRoute(from, to);
    const RouteMemo::Key key = RouteMemo::KeyOf(from, to);
    if (auto it = memo->routes_.find(key); it != memo->routes_.end()) {
        ++memo->hits_;
        it->second.used = memo->frame_;
        return it->second.answer;
    }
    ++memo->misses_;
    // Searched before the entry is made: the search's own snaps use the memo too.
    std::optional<Route> answer = SearchRoute(from, to);
    // Looked up only now because the nested snaps check the mesh again and may clear the memo,
    // which would invalidate a reference taken earlier.
    auto& kept = memo->routes_[key];
    kept.answer = answer;
    kept.used = memo->frame_;
    return answer;
}

// A partial route's length is withheld, since it would make a goal that cannot be reached look
// near.
float RouteLength(const Vec3& from, const Vec3& to) {
    const auto r = FindRoute(from, to);
    return r && r->complete ? r->length : kInf;
}

std::vector<int> PlanTourFromLengths(const std::vector<std::vector<float>>& dist, int n,
                                     bool hasFinish) {
    const int start = n;
    const int finish = n + 1;
    std::vector<int> reachable, unreachable;
    // Reachable here means from the start only; two such goals may still have an infinite length
    // between them.
    for (int i = 0; i < n; ++i)
        (std::isfinite(dist[start][i]) ? reachable : unreachable).push_back(i);
    const int m = static_cast<int>(reachable.size());
    std::vector<int> order;
    auto tail = [&](int g) { return hasFinish ? dist[g][finish] : 0.0f; };

    if (m <= kExactGoals) {
        // Held-Karp over the reachable goals: best[mask][j] is the shortest way from
        // the start through the goals of `mask`, ending at goal j (of mask).
        const size_t states = size_t{1} << m;
        // With no reachable goals the tables still get one entry.
        std::vector<float> best(states * std::max(m, 1), kInf);
        std::vector<int> prev(states * std::max(m, 1), -1);
        auto at = [m](size_t mask, int j) { return mask * m + j; };
        for (int j = 0; j < m; ++j) best[at(size_t{1} << j, j)] = dist[start][reachable[j]];
        // Adding a goal gives a larger mask, so counting upward finishes each state before it is
        // extended.
        for (size_t mask = 1; mask < states; ++mask)
            for (int j = 0; j < m; ++j) {
                if (!(mask & (size_t{1} << j))) continue;
                const float here = best[at(mask, j)];
                if (!std::isfinite(here)) continue;
                for (int k = 0; k < m; ++k) {
                    if (mask & (size_t{1} << k)) continue;
                    const float via = here + dist[reachable[j]][reachable[k]];
                    const size_t next = mask | (size_t{1} << k);
                    if (via < best[at(next, k)]) {
                        best[at(next, k)] = via;
                        prev[at(next, k)] = j;
                    }
                }
            }
        if (m > 0) {
            const size_t full = states - 1;
            int last = -1;
            // An unreachable finish leaves the tour open-ended rather than unordered.
            for (const bool withTail : {true, false}) {
                // Take start to A 2, start to B 5, A to B 4, A to finish 1, B to finish 10. Ending
                // at A costs 5 + 4 + 1 = 10 and at B 2 + 4 + 10 = 16, so A is last. Without a
                // finish, B wins with 6 against 9.
                float total = kInf;
                for (int j = 0; j < m; ++j) {
                    const float t = best[at(full, j)] + (withTail ? tail(reachable[j]) : 0.0f);
                    if (t < total) {
                        total = t;
                        last = j;
                    }
                }
                if (last >= 0) break;
            }
            if (last < 0) {
                // Goals reachable from the start but not from each other: nearest first.
                order = reachable;
            } else {
                size_t mask = full;
                while (last >= 0) {
                    order.push_back(reachable[last]);
                    // Read before the bit is cleared, because the entry is indexed by the mask
                    // that still holds `last`. A single-goal state has -1 here, which ends the
                    // walk.
                    const int p = prev[at(mask, last)];
                    mask &= ~(size_t{1} << last);
                    last = p;
                }
                std::reverse(order.begin(), order.end());
            }
        }
    } else {
        std::vector<bool> used(n, false);
        int from = start;
        for (int step = 0; step < m; ++step) {
            int pick = -1;
            // The first unused goal is accepted even at infinite length, so `pick` is a valid
            // index before it is used below. The finish plays no part in this branch.
            for (int g : reachable)
                if (!used[g] && (pick < 0 || dist[from][g] < dist[from][pick])) pick = g;
            used[pick] = true;
            order.push_back(pick);
            from = pick;
        }
    }
    // Appending these makes the result hold each goal index once.
    order.insert(order.end(), unreachable.begin(), unreachable.end());
    return order;
}

std::vector<int> PlanTour(const Vec3& start, const std::vector<Vec3>& goals,
                          const std::optional<Vec3>& finish) {
    const int n = static_cast<int>(goals.size());
    std::vector<Vec3> points = goals;
    points.push_back(start);
    // Without a finish the start fills the slot to keep the table's layout; the planner then
    // ignores that column.
    points.push_back(finish.value_or(start));
    const int count = n + 2;
    std::vector<std::vector<float>> dist(count, std::vector<float>(count, kInf));
    for (int i = 0; i < count; ++i) {
        dist[i][i] = 0;
        // Each pair is measured once and used both ways: 10 goals make 12 points and 66 queries.
        for (int j = i + 1; j < count; ++j)
            dist[i][j] = dist[j][i] = RouteLength(points[i], points[j]);
    }
    return PlanTourFromLengths(dist, n, finish.has_value());
}

}  // namespace playbot
