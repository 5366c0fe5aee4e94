#pragma once
// A data asset listing room templates, for authoring tools. The game never
// reads it.

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/serial/asset.h"

namespace game {

class RoomStorage : public engine::Asset {
  public:
    std::vector<engine::Ref<engine::GameObject>> Rooms;  // template roots

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
