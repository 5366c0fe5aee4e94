#pragma once
// The level keeps the same horizontal sight at every screen shape: a view is
// authored as the vertical field of view of a 16:9 landscape screen, and a
// narrower screen (an upright phone, 4:3) opens its vertical field of view
// until it shows as much across as that landscape screen does. A wider screen
// keeps the authored vertical view and shows more at the sides.

namespace game {

// The screen shape a view's field of view is authored for (width / height).
inline constexpr float kSightReferenceAspect = 16.0f / 9.0f;

// The vertical field of view that shows, at `aspect` (width / height, > 0),
// what `landscapeFieldOfView` shows across at the reference aspect.
// [Units: degrees] [Range: the result stays below 170]
float FieldOfViewForAspect(float landscapeFieldOfView, float aspect);

}  // namespace game
