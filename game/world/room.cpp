/*
 * Gives a room its target point, its nearest wall and its place in the controller's list. Awake
 * adds the room once, so the controller's Instance must be set by then; the order in which rooms
 * wake becomes the list's order.
 */
#include "game/world/room.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/world/game_script.h"
#include "game/world/labyrinth.h"
#include "game/world/wall.h"

namespace game {

Room::Room() {
    // Space for four walls up front; a fifth still fits, at the cost of a reallocation.
    _walls.reserve(4);
}

engine::Vec3 Room::TargetPos() const {
    if (engine::GameObject* target = customTarget.Get()) return target->transform().position();
    return transform().position();
}

Wall* Room::GetNearbyWall(const engine::Vec3& pos, float maxDist) const {
    float bestDist = std::numeric_limits<float>::infinity();
    Wall* best = nullptr;
    for (const auto& ref : _walls) {
        Wall* wall = ref.Get();
        if (!wall) continue;
        const float dist = glm::distance(pos, wall->transform().position());
        // Both tests are strict: with `maxDist` 3, a wall at exactly 3 is out, and of two walls at
        // 2 the first stays.
        if (dist < maxDist && dist < bestDist) {
            best = wall;
            bestDist = dist;
        }
    }
    if (best)
        engine::Log::Info("Return wall{}", best->ToString());
    else
        engine::Log::Info("Return wall");
    return best;
}

void Room::OnAgentEnter(engine::Component&) {}
void Room::OnAgentExit(engine::Component&) {}

void Room::Reflect(engine::Reflector& r) {
    r.Field("customTarget", customTarget);
    r.Field("labyrinth", labyrinth);
    r.Field("monsterIgnore", monsterIgnore);
}

void Room::Awake() {
    if (GameScript* controller = GameScript::Instance.Get()) {
        controller->Rooms.emplace_back(this);
    } else {
        engine::Log::Error("Room '{}' found no level controller to register with", name());
    }
}

}  // namespace game
