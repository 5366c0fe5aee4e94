#include "game/characters/character_types.h"

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/serial/asset.h"
#include "game/characters/agent.h"
#include "game/characters/anim_data.h"
#include "game/characters/follower.h"
#include "game/characters/monster.h"
#include "game/characters/monster_model.h"
#include "game/characters/monster_player_checker.h"
#include "game/characters/monster_room.h"
#include "game/characters/player.h"
#include "game/characters/skin.h"
#include "game/characters/skin_storage.h"
#include "game/characters/stickmen.h"
#include "game/characters/zorelle.h"

namespace game {

namespace {
// A mover or a monster looks up its closest room when it wakes, so the rooms
// of its scene must have registered with the level controller before it.
constexpr int kMoverOrder = 10;
constexpr int kMonsterOrder = 10;
}  // namespace

void RegisterCharacterTypes() {
    using engine::AssetRegistry;
    using engine::TypeRegistry;
    TypeRegistry::Register<Stickmen>("Stickmen");
    TypeRegistry::Register<Skin>("Skin");
    TypeRegistry::Register<Agent>("Agent");
    TypeRegistry::Register<Player>("Player");
    TypeRegistry::Register<Zorelle>("Zorelle");
    TypeRegistry::Register<Follower>("Follower");
    AssetRegistry::Register<AnimData>("AnimData");
    AssetRegistry::Register<SkinStorage>("SkinStorage");
    TypeRegistry::Register<Monster>("Monster");
    TypeRegistry::Register<PlayerChecker>("PlayerChecker");
    TypeRegistry::Register<MModel>("MModel");
    TypeRegistry::Register<MonsterRoom>("MonsterRoom");
    engine::Runtime::SetExecutionOrder<Agent>(kMoverOrder);
    engine::Runtime::SetExecutionOrder<Monster>(kMonsterOrder);
}

}  // namespace game
