#pragma once
// What a monster's scream shows the player beyond the level itself. The
// level's interface subscribes: the sighting flashes the screen, the scream
// with the camera cut-away shows the overlay of the monster's kind. Raised
// only when they have subscribers; they outlive the level scene.

#include "engine/core/event.h"
#include "game/characters/monster_type.h"

namespace game {

struct MonsterEvents {
    // A monster has sensed the player or the companion and starts its scream.
    static engine::Event<> OnSeePlayer;
    // The scream with the camera cut-away, by a monster of this kind.
    static engine::Event<MonsterType> OnScream;
};

}  // namespace game
