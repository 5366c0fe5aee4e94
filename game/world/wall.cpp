/*
 * Ties a wall to its room on waking and works out its door's position from the references that
 * Reflect exposes.
 */
#include "game/world/wall.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/world/room.h"

namespace game {

engine::Vec3 Wall::DoorPos() const {
    if (engine::GameObject* p = CustomDoorPos.Get()) return p->transform().position();
    return transform().position();
}

std::string Wall::ToString() const {
    return name() + " (Wall)";
}

void Wall::Reflect(engine::Reflector& r) {
    r.Field("Hide", Hide);
    r.Field("IsOpen", IsOpen);
    r.Field("Room", Room);
    r.Field("BroWall", BroWall);
    r.Field("CustomDoorPos", CustomDoorPos);
    r.Field("doorObjects", doorObjects);
    r.Field("deadEndObjects", deadEndObjects);
}

void Wall::Awake() {
    if (game::Room* room = Room.Get()) {
        // Walls are appended as they wake, so waking order decides the list's order.
        room->_walls.emplace_back(this);
    } else {
        // A wall without a room is only reported; DoorPos still works for it.
        engine::Log::Error("Wall '{}' names no room", name());
    }
}

}  // namespace game
