/*
 * Thins the volume's stay reports with one timer shared by all colliders, so whichever collider's
 * report completes the interval reaches the monster.
 */
#include "game/characters/monster_player_checker.h"

#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/characters/monster.h"

namespace game {

void PlayerChecker::OnTriggerStay(engine::Collider& other) {
    dps += engine::Time::deltaTime();
    if (dps < kInterval) return;
    // The excess is dropped, not carried over: three reports of 0.02 s reach 0.06, then counting
    // restarts from 0.
    dps = 0;
    if (Monster* m = monster.Get()) m->PlayerCheck(other);
}

void PlayerChecker::Reflect(engine::Reflector& r) {
    r.Field("monster", monster);
    r.Field("dps", dps);
}

}  // namespace game
