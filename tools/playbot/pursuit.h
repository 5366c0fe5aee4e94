#pragma once
// How close a pursuing monster gets to Zorelle on a way she might take. The
// monster is played forward the way it pursues in the game: once its scream
// is over it walks the nav mesh toward where she is at each moment, not where
// she is going, so a way that leads her off ahead of it is safe even when it
// is the long way round, and a way back past it is not.

#include <functional>
#include <vector>

#include "engine/core/math.h"

namespace playbot {

struct Chaser {
    engine::Vec3 position{0, 0, 0};
    float speed = 5;          // [Units: m/s]
    float catchDistance = 4;  // [Units: m]
    float delay = 0;          // [Units: s] before it moves (what is left of its scream)
};

struct PursuitSettings {
    float zorelleSpeed = 6.0f;  // [Units: m/s] [Limit: > 0] her pace along the way
    float step = 0.2f;          // [Units: s] [Limit: > 0] of the played-forward time
    float horizon = 12.0f;      // [Units: s] played forward at most
};

// The least distance [Units: m] beyond its catch distance that any chaser
// keeps from Zorelle while she goes along `corners` (from her position now,
// setting out after `herDelay` seconds) and it pursues her over the nav mesh,
// until she is at the end of the way or the horizon is reached. Negative: one
// catches her (played no further, so the figure is not how deep). +infinity
// without chasers or corners.
//
// `enough`, when given, is asked with the least distance so far after every
// step; once it answers true nothing more is played forward and that figure,
// which the full one can only be below, is returned: for a caller weighing
// the way against a figure it must beat.
float PursuitClearance(const std::vector<engine::Vec3>& corners, const std::vector<Chaser>& chasers,
                       const PursuitSettings& s = {}, float herDelay = 0,
                       const std::function<bool(float)>& enough = {});

}  // namespace playbot
