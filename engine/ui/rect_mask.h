#pragma once
// Clips everything below its object to its rectangle: nothing is drawn and no
// pointer hits outside it (a scrolling row's viewport). Masks nest: the drawn
// part is the common part of all of them. Clipping is by screen-aligned
// rectangles, so a rotated mask clips to its bounding box on screen.

#include "engine/core/component.h"
#include "engine/ui/ui_types.h"

namespace engine::ui {

class RectMask2D : public Component {
  public:
    RectMask2D() { RegisterUiTypes(); }
};

}  // namespace engine::ui
