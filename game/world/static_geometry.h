#pragma once
// Marks a subtree of level geometry that never moves (a room's floor and walls):
// on its first frame the renderers under it are merged into one mesh per
// material, so a room costs a draw call or two.

#include "engine/core/component.h"

namespace game {

class StaticGeometry : public engine::Component {
  public:
    void Start() override;
};

}  // namespace game
