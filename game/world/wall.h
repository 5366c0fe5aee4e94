#pragma once
// One side of a room. The authored level marks it open or closed and fits it
// with door or dead-end scenery; at run time a wall only registers itself in
// its room's wall list (when created) and tells where its door is.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Room;

class Wall : public engine::Component {
  public:
    bool Hide = false;
    bool IsOpen = true;
    engine::Ref<game::Room> Room;  // required: the room this wall belongs to
    engine::Ref<Wall> BroWall;  // the wall on the other side, in the neighbour room; may be empty
    // The door's point when set; the wall's own position otherwise.
    engine::Ref<engine::GameObject> CustomDoorPos;
    std::vector<engine::Ref<engine::GameObject>> doorObjects;     // scenery of an open wall
    std::vector<engine::Ref<engine::GameObject>> deadEndObjects;  // scenery of a closed wall

    engine::Vec3 DoorPos() const;
    // "<object name> (Wall)", as the log prints a wall.
    std::string ToString() const;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
};

}  // namespace game
