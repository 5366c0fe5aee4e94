#pragma once
// A level's authored room graph: its rooms and the grid they were laid out on.
// The rooms list is authored (the level builder fills it) and is a different
// list from the level controller's, which the rooms fill themselves.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Room;

class Labyrinth : public engine::Component {
  public:
    engine::Ref<Room> BaseRoom;  // the room the level starts in
    std::vector<engine::Ref<Room>> Rooms;
    int width = 0;   // rooms along X
    int Height = 0;  // rooms along Z

    // The room of `Rooms` whose target position is nearest to `fromPos`
    // (squared 3D distance, strictly smaller wins, so ties go to the earlier
    // room). `ignoreRoom` (may be null) is never returned. nullptr when the list
    // is empty or every room was skipped.
    Room* GetClosestRoom(const engine::Vec3& fromPos, const Room* ignoreRoom) const;

    void Reflect(engine::Reflector& r) override;
};

// The closest-room rule shared by the labyrinth and the level controller.
Room* ClosestRoom(const std::vector<engine::Ref<Room>>& rooms, const engine::Vec3& fromPos,
                  const Room* ignoreRoom);

}  // namespace game
