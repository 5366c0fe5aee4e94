#pragma once
// Marks one close-up model of the monster showcase with the kind it shows. The
// model's root object carries this and the model's rig (Stickmen).

#include "engine/core/component.h"
#include "game/characters/monster_type.h"

namespace game {

class MModel : public engine::Component {
  public:
    MonsterType Type = MonsterType::M_1;  // authored

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
