#pragma once
// How the bot judges what a monster would notice, the way a player learns it
// from watching them: a monster notices whoever stands in the box it senses
// ahead of itself (its PlayerChecker volume, read from the scene) with a clear
// line of sight from its eyes through the "Block" layer (walls, doors,
// crates). A monster may turn at any moment, so standing close to it counts
// too. The margin grows the box to keep clear of it in good time.

#include "engine/core/math.h"
#include "tools/playbot/level_view.h"

namespace playbot {

struct SightSettings {
    float closeRadius = 4.5f;   // [Units: m] all round the monster: it may turn toward you
    float eyeHeight = 1.0f;     // [Units: m] above its feet, as its sight rays start
    float targetHeight = 0.9f;  // [Units: m] above the watched point's floor, a body's middle
};

// Whether `point` lies in the monster's sensing box grown by `margin` [Units: m]
// (or within closeRadius + margin of it), ignoring walls.
bool InSenseRange(const MonsterView& m, const engine::Vec3& point, float margin,
                  const SightSettings& s = {});

// A clear line from the monster's eyes to `point` (nothing on "Block" between).
bool LineOfSight(const MonsterView& m, const engine::Vec3& point, const SightSettings& s = {});

// In sense range and in sight.
bool MightNotice(const MonsterView& m, const engine::Vec3& point, float margin,
                 const SightSettings& s = {});

}  // namespace playbot
