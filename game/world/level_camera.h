#pragma once
// What the pick-ups and the exit door ask of the level camera (the level
// controller's gameCamera). Kept apart so their sources need not see the
// camera's headers.

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace game {

// The world point of a display icon's screen point (pixels, origin bottom
// left), through the level camera at 150 near-plane distances. False (and
// `out` untouched) without a level, camera rig or camera.
bool IconWorldPoint(engine::Vec2 screenPoint, engine::Vec3& out);

// The win's framing of the companion from `framingPoint` (her framing point,
// may be nullptr): the rig's cut-away flag is set and its showZorelle routine
// started. Nothing without a camera rig.
void FrameCompanionWin(engine::GameObject* framingPoint);

}  // namespace game
