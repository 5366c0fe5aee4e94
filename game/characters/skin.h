#pragma once
// The marker at the root of a player skin model (a template listed in the skin
// list). The model carries its own Animator with the float parameter
// "MoveSpeed", which the Player drives.

#include <cstdint>

#include "engine/core/component.h"

namespace game {

class Skin : public engine::Component {
  public:
    int32_t SkinId = 0;  // authored; the skin list's position is the skin's real ID

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
