/*
 * Passes the template list to the reflector under the name "Rooms".
 */
#include "game/world/room_storage.h"

namespace game {

void RoomStorage::Reflect(engine::Reflector& r) {
    r.Field("Rooms", Rooms);
}

}  // namespace game
