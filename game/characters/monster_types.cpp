#include "game/characters/monster_types.h"

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "game/characters/monster.h"
#include "game/characters/monster_model.h"
#include "game/characters/monster_player_checker.h"
#include "game/characters/monster_room.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/scream_overlay.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"

namespace game {

namespace {
// A monster looks up its closest room when it wakes: the rooms of its scene
// must have registered with the level controller before it (as movers do).
constexpr int kMonsterOrder = 10;
}  // namespace

void RegisterMonsterTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<Monster>("Monster");
    TypeRegistry::Register<PlayerChecker>("PlayerChecker");
    TypeRegistry::Register<MModel>("MModel");
    TypeRegistry::Register<MonsterRoom>("MonsterRoom");
    TypeRegistry::Register<Door>("Door");
    TypeRegistry::Register<DoorCollider>("DoorCollider");
    TypeRegistry::Register<BlockItem>("BlockItem");
    TypeRegistry::Register<ScreamUI>("ScreamUI");
    TypeRegistry::Register<HoldToMove>("HoldToMove");
    engine::Runtime::SetExecutionOrder<Monster>(kMonsterOrder);
}

}  // namespace game
