/*
 * Hands the whole chase to FollowPlayer: Awake finds the mover, Start gives it the player's room
 * and runs the routine, which drives the mover until the level stops playing or no player is left.
 */
#include "game/characters/follower.h"

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "game/characters/player.h"
#include "game/characters/rotate_to.h"

namespace game {

namespace {
constexpr float kFollowDistance = 3.0f;
}  // namespace

void Follower::Awake() {
    _agent = gameObject()->GetComponent<Agent>();
    if (!_agent) engine::Log::Error("The follower '{}' has no Agent; it cannot follow", name());
}

void Follower::Start() {
    Player* player = Player::Instance.Get();
    // Replaces the room the mover may have picked on waking, with none if no player exists.
    if (_agent) _agent->CurrentRoom = player ? player->CurrentRoom : nullptr;
    StartRoutine(C_Follow());
}

engine::Routine Follower::C_Follow() {
    return FollowPlayer(_agent, distOfRun, kFollowDistance,
                        fmt::format("The follower '{}'", name()));
}

void Follower::RotateTo(const engine::Vec3& target) {
    game::RotateTo(transform(), target);
}

void Follower::Reflect(engine::Reflector& r) {
    r.Field("distOfRun", distOfRun);
}

}  // namespace game
