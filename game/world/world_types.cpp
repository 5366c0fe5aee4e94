/*
 * Enters the world's components in the type registry and RoomStorage in the separate asset
 * registry, then moves GameScript ahead in the execution order.
 */
#include "game/world/world_types.h"

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/serial/asset.h"
#include "game/world/block_item.h"
#include "game/world/coin.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"
#include "game/world/finish_door.h"
#include "game/world/game_script.h"
#include "game/world/key.h"
#include "game/world/labyrinth.h"
#include "game/world/room.h"
#include "game/world/room_storage.h"
#include "game/world/static_geometry.h"
#include "game/world/tutor_trigger.h"
#include "game/world/wall.h"

namespace game {

void RegisterWorldTypes() {
    using engine::TypeRegistry;
    // The strings are what scene files refer to, so renaming a C++ class must leave its string as
    // it is, or scenes already saved would no longer match.
    TypeRegistry::Register<GameScript>("GameScript");
    TypeRegistry::Register<Room>("Room");
    TypeRegistry::Register<Wall>("Wall");
    TypeRegistry::Register<Labyrinth>("Labyrinth");
    TypeRegistry::Register<Key>("Key");
    TypeRegistry::Register<Coin>("Coin");
    TypeRegistry::Register<FinishDoor>("FinishDoor");
    TypeRegistry::Register<StaticGeometry>("StaticGeometry");
    TypeRegistry::Register<Door>("Door");
    TypeRegistry::Register<DoorCollider>("DoorCollider");
    TypeRegistry::Register<BlockItem>("BlockItem");
    // RegisterTutorTypes makes this same registration, so the name has to stay equal in both
    // places.
    TypeRegistry::Register<TutorTrigger>("TutorTrigger");
    engine::AssetRegistry::Register<RoomStorage>("RoomStorage");
    // Rooms register with the controller as they wake, and the exit door reads
    // the controller's key on its first frame: the controller goes first.
    engine::Runtime::SetExecutionOrder<GameScript>(-100);
}

}  // namespace game
