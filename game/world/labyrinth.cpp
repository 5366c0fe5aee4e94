/*
 * Finds the nearest room by one linear scan, kept as a free function so that any room list can use
 * the same rule.
 */
#include "game/world/labyrinth.h"

#include <limits>

#include "engine/core/reflect.h"
#include "game/world/room.h"

namespace game {

Room* ClosestRoom(const std::vector<engine::Ref<Room>>& rooms, const engine::Vec3& fromPos,
                  const Room* ignoreRoom) {
    Room* best = nullptr;
    // The `!best` test below takes the first usable room even if its squared distance overflows to
    // infinity.
    float bestDist = std::numeric_limits<float>::infinity();
    for (const auto& ref : rooms) {
        Room* room = ref.Get();
        if (!room || room == ignoreRoom) continue;
        const engine::Vec3 d = room->TargetPos() - fromPos;
        // Squared distances order the rooms as real ones would, without a square root: an offset
        // of (3, 0, 4) gives 25.
        const float dist = glm::dot(d, d);
        // Strictly smaller only: among equal distances the earlier room stays.
        if (!best || dist < bestDist) {
            best = room;
            bestDist = dist;
        }
    }
    return best;
}

Room* Labyrinth::GetClosestRoom(const engine::Vec3& fromPos, const Room* ignoreRoom) const {
    return ClosestRoom(Rooms, fromPos, ignoreRoom);
}

void Labyrinth::Reflect(engine::Reflector& r) {
    r.Field("BaseRoom", BaseRoom);
    r.Field("Rooms", Rooms);
    r.Field("width", width);
    r.Field("Height", Height);
}

}  // namespace game
