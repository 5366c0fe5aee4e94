#pragma once
// Steering along walls. A stick pushed into a wall would stop the player dead:
// the body's velocity is set into the wall each frame and the contact takes it
// all away. Like most top-down games we turn the push into a slide along the
// wall, and a push almost straight at a wall beside a doorway into a slide
// toward the gap, so doorways are easy to hit from any side.
//
// Only static colliders count as walls: doors, crates and characters are pushed
// or walked around as before.

#include "engine/core/math.h"

namespace game {

struct WallSlideSettings {
    float radius = 0.35f;      // [Units: m] the body's radius
    float lookAhead = 0.25f;   // [Units: m] beyond the radius, where a wall starts to steer
    float probeHeight = 0.5f;  // [Units: m] above the feet: below that lie rugs and steps
    float gapSearch = 1.2f;    // [Units: m] along the wall, how far a gap is looked for
};

// The direction to move for the stick direction `dir` (horizontal, length =
// deflection) of a body standing at `feet`: `dir` itself in the open; along the
// wall (keeping the deflection) when it runs into one at a slant; toward the
// nearer gap within reach when it pushes almost straight at a wall.
engine::Vec3 SlideAlongWalls(const engine::Vec3& feet, const engine::Vec3& dir,
                             const WallSlideSettings& settings = {});

}  // namespace game
