#pragma once
// Turns a goal into the stick a player would hold: the direction along the
// navigation route from where the player stands toward the next corner, full
// strength while far, easing off at the goal. The route is found again now and
// then (the player is pushed by doors and crates and drifts off it), and a
// player that stops making headway while holding the stick sidesteps for a
// moment and tries again.
//
// The stick's x is world +X and its y world +Z: the joystick's Direction3D is
// (x, 0, y), the player's velocity that times its speed.

#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "tools/playbot/route.h"

namespace playbot {

struct SteeringSettings {
    float replanSeconds = 0.5f;  // [Units: game s] [Limit: > 0] how often the route is found again
    float cornerReach = 0.4f;    // [Units: m] a corner this near counts as passed
    float slowRadius = 1.0f;     // [Units: m] the stick eases off within this of the goal
    float minStrength = 0.35f;   // [Range: 0..1] the weakest push while easing off
    float stuckSeconds = 0.75f;  // [Units: game s] a window without headway means stuck
    float stuckDistance = 0.5f;  // [Units: m] headway expected within that window
    float sidestepSeconds = 0.4f;  // [Units: game s] the sidestep out of a jam
};

class Steering {
  public:
    explicit Steering(SteeringSettings settings = {});

    // A new goal (a different point than the current one, by more than 5 cm)
    // finds a route at the next Steer. `arriveRadius` [Units: m] is how near counts as there.
    void SetGoal(const engine::Vec3& goal, float arriveRadius);
    void ClearGoal();
    bool HasGoal() const { return goal_.has_value(); }
    const std::optional<engine::Vec3>& goal() const { return goal_; }

    // Round bodies the nav mesh does not know of (Zorelle, crates): the stick
    // bends round the nearest one standing on the way to the next corner.
    // Kept until changed.
    struct Body {
        engine::Vec3 center{0, 0, 0};
        float radius = 0;  // [Units: m] the player's centre keeps this far
    };
    void SetBodies(std::vector<Body> bodies);

    // The stick for a player standing at `position` at game time `now`
    // [Units: game s]; zero without a goal, once within the arrive radius
    // (straight-line) and when no route leads there.
    engine::Vec2 Steer(const engine::Vec3& position, float now);

    bool Arrived() const { return arrived_; }
    // The last route found reaches the goal.
    bool Reachable() const { return route_ && route_->complete; }
    // Route length left from the player to the goal [Units: m]; +infinity without a route.
    float Remaining() const { return remaining_; }
    // Points every metre along the route ahead of `position`, up to `distance`
    // metres [Units: m]; empty without a route.
    std::vector<engine::Vec3> Ahead(const engine::Vec3& position, float distance) const;
    // Sidesteps taken since the goal was set.
    int sidesteps() const { return sidesteps_; }

  private:
    SteeringSettings s_;
    std::optional<engine::Vec3> goal_;
    float arriveRadius_ = 0.5f;
    std::optional<Route> route_;
    float routeTime_ = -1e9f;
    float lastSteer_ = -1e9f;
    std::vector<Body> bodies_;
    size_t next_ = 1;  // the corner headed for
    float remaining_ = 0;
    bool arrived_ = false;
    // Headway watch and the sidestep out of a jam.
    engine::Vec3 watchFrom_{0, 0, 0};
    float watchTime_ = -1e9f;
    float sidestepUntil_ = -1e9f;
    engine::Vec2 sidestep_{0, 0};
    int sidesteps_ = 0;
};

}  // namespace playbot
