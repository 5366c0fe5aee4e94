#pragma once
// The gallery scene: every rig of the animation library side by side, and the
// stock particle effects, for looking at them in a window or in screenshots.
//
// Layouts (the --scene argument):
//   "" or "Mosaic"   rigs in rows, clips in columns: each figure plays its column's clip
//   "Lineup[:Clip[:First-Last]]"   the rigs (or those of the range) in one row,
//                                  all playing Clip (default Idle)
//   "Side[:Clip[:First-Last]]"     the same, seen from the side
//   "TopDown[:Clip[:First-Last]]"  the same row seen from straight above
//   "Effects"        the particle presets, replayed every few seconds
//
// Keys: 1-9 fade every figure to that clip, Q / E to the previous / next clip,
// Space back to each column's own clip, R restarts the clips from their start,
// Tab switches the companion's sway on and off, arrows / WASD move the camera,
// the mouse wheel zooms.

#include <string>

namespace gallery {

// Builds the scene of `layout` in a new scene of the current runtime. False
// with `error` set when the layout or a clip is unknown.
bool Build(const std::string& layout, std::string& error);

}  // namespace gallery
