#pragma once
// What the bot knows of the running level, read from the scene the way a
// player reads the screen: where the player, Zorelle, the key, the coins and
// the exit are, whether the exit is locked, where the monsters, crates and
// doors stand and what the monsters are doing. A snapshot: it holds safe
// references, so a pick-up or a monster destroyed after the read is seen as
// gone by the next read.
//
// Positions are world space on the floor plane's height as the objects have
// them (metres); directions are unit vectors on the ground plane (y = 0).

#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/bounds.h"
#include "game/characters/monster_state.h"
#include "game/characters/monster_type.h"

namespace engine {
class BoxCollider;
class Collider;
class NavMeshObstacle;
class Scene;
}  // namespace engine

namespace game {
class BlockItem;
class PlayerChecker;
class Room;
class Coin;
class Key;
class Door;
class DoorCollider;
class FinishDoor;
class GameScript;
class Monster;
}  // namespace game

namespace playbot {

// A key or a coin still lying in the level (not yet touched).
struct PickupView {
    engine::Ref<engine::GameObject> object;
    std::string name;
    engine::Vec3 position{0, 0, 0};
};

struct ExitView {
    engine::Ref<game::FinishDoor> door;
    engine::Bounds trigger;             // the trigger volume Zorelle must enter (world box)
    engine::Vec3 inward{0, 0, 1};       // from the door into the level (ground plane)
    engine::Vec3 finishPoint{0, 0, 0};  // where Zorelle runs to at the win
    bool locked = false;
    bool finished = false;
};

struct MonsterView {
    engine::Ref<game::Monster> monster;
    std::string name;
    game::MonsterType type = game::MonsterType::M_1;
    game::MonsterState state = game::MonsterState::Idle;
    engine::Vec3 position{0, 0, 0};
    engine::Vec3 forward{0, 0, 1};
    std::string room;         // the room it entered last; empty when none
    float speed = 5;          // [Units: m/s] its pace
    float catchDistance = 4;  // [Units: m] Zorelle nearer than this (and in sight) is caught
    // Where it walks while patrolling (its patrol room); nullopt otherwise.
    std::optional<engine::Vec3> destination;
    // The box it senses the player and Zorelle in: its centre, its axes on the
    // ground plane and its half extents across and ahead [Units: m].
    engine::Vec3 senseCenter{0, 0, 4};
    engine::Vec3 senseRight{1, 0, 0};
    engine::Vec3 senseForward{0, 0, 1};
    engine::Vec2 senseHalf{4, 4.5f};
    // [Units: m] added to the all-round radius a watcher keeps (the bot's own
    // caution for a monster whose next move it cannot tell).
    float closeBoost = 0;
    // Screaming at the pair, pursuing Zorelle or kicking a door on the way.
    bool Hunting() const;
};

struct CrateView {
    engine::Ref<game::BlockItem> item;
    std::string name;
    engine::Vec3 position{0, 0, 0};
    engine::Bounds bounds;  // its collider's world box
};

// A swinging door between two rooms and its two jam volumes.
struct DoorView {
    engine::Ref<game::Door> door;
    std::string name;
    engine::Vec3 center{0, 0, 0};  // the middle of the doorway, on the floor
    engine::Vec3 normal{0, 0, 1};  // across the doorway (ground plane)
    // The centres of the door's two trigger volumes where a crate jams it; a
    // door without them (none authored) cannot be jammed.
    std::vector<engine::Vec3> jamPoints;
    std::vector<engine::Bounds> jamBoxes;  // the same volumes as world boxes
    bool jammed = false;
    bool kicked = false;  // a monster's kick is under way
    // The leaf hangs shut and still: a crate that comes into a volume now jams
    // it (one that came in while it swung does not, until something else
    // enters or leaves a volume).
    bool settled = true;
    float swing = 0;       // [Units: degrees] from shut
    float swingSpeed = 0;  // [Units: degrees/s]
    // A crate is registered in the volume of the same index (jamPoints).
    std::vector<bool> crateIn;
};

struct RoomView {
    std::string name;
    engine::Vec3 target{0, 0, 0};  // the point the room queries measure to
    engine::Bounds bounds;         // its trigger volume (the target alone without one)
};

struct LevelView {
    // A level is loaded, its controller plays and the player and Zorelle exist.
    bool valid = false;
    engine::Ref<game::GameScript> level;
    std::string scene;

    engine::Vec3 player{0, 0, 0};
    engine::Vec3 zorelle{0, 0, 0};
    bool zorelleCaught = false;  // a monster holds her
    bool zorelleMoving = false;  // her mover walks or runs
    // Where her move under way ends (her nav agent's destination); nullopt while she stands.
    std::optional<engine::Vec3> zorelleTarget;
    bool haveKey = false;  // the player holds the key (or the level has none)

    bool levelHasKey = false;
    std::vector<PickupView> key;  // the key while it lies in the level (0 or 1 entries)
    std::vector<PickupView> coins;
    int coinsInLevel = 0;  // at the level's first frame
    ExitView exit;
    bool hasExit = false;

    std::vector<RoomView> rooms;  // in the controller's order
    std::vector<MonsterView> monsters;
    std::vector<CrateView> crates;
    std::vector<DoorView> doors;
    // The obstacle boxes cut into the nav mesh now (a jammed door's leaf), in
    // the level's order: while they stay the same, so do the mesh's routes.
    std::vector<engine::NavObstacleBox> carved;

    // The monsters that scream at the pair or pursue Zorelle.
    std::vector<const MonsterView*> Hunters() const;
    // A name for the room nearest to a point ("Room_1_2"); empty without rooms.
    std::string RoomAt(const engine::Vec3& point) const;
    // The level has monsters and the room nearest to the point is one they
    // pick as a place to walk to (not one set aside for the pair, such as the
    // start room); a player learns this by watching them.
    bool Patrolled(const engine::Vec3& point) const;
};

// Reads the level of GameScript::Instance. It finds the level's pieces (key,
// coins, exit, monsters, crates, doors) once per level, as safe references,
// so a read costs no walk over the scene; the boxes of what does not move
// (rooms, door volumes) are worked out again only when their transforms move.
class LevelReader {
  public:
    // `valid` is false between levels, before the controller's first frame and
    // when the player or Zorelle is missing.
    LevelView Read();

    // A collider's world box (Collider::bounds), kept while its transform and
    // its box stay as they were.
    struct KeptBounds {
        engine::Ref<engine::Collider> collider;
        bool known = false;
        unsigned version = 0;
        engine::Vec3 center{0, 0, 0}, size{0, 0, 0};
        engine::Bounds bounds;
        const engine::Bounds& Of(engine::Collider& c);
    };

  private:
    void Index(game::GameScript& level);
    // The colliders of an object as last listed (listed again when the
    // object or its component count changes), with their boxes.
    struct KeptColliders {
        engine::Ref<engine::GameObject> object;
        int components = -1;
        std::vector<KeptBounds> colliders;
        // The first collider (a trigger, with `trigger`) and its box; nullptr when none.
        KeptBounds* First(engine::GameObject& go, bool trigger);
    };
    struct MonsterSense {
        engine::Ref<game::Monster> monster;
        // Its one PlayerChecker (the monster's children hold no other) and
        // that one's box; `single` false: looked for every read.
        bool single = false;
        engine::Ref<game::PlayerChecker> checker;
        engine::Ref<engine::BoxCollider> box;
    };
    struct DoorVolumes {
        engine::Ref<game::Door> door;
        KeptBounds volumes[2];
    };
    std::vector<RoomView> ReadRooms(game::GameScript& level);
    void ReadDoor(game::Door& door, DoorVolumes& kept, DoorView& d);
    MonsterSense& SenseOf(game::Monster& m);

    engine::Ref<game::GameScript> level_;
    std::vector<engine::Ref<game::Key>> keys_;
    std::vector<engine::Ref<game::Coin>> coins_;
    std::vector<engine::Ref<game::FinishDoor>> exits_;
    std::vector<engine::Ref<game::Monster>> monsters_;
    std::vector<engine::Ref<game::BlockItem>> crates_;
    std::vector<engine::Ref<game::Door>> doors_;
    std::vector<engine::Ref<engine::NavMeshObstacle>> obstacles_;
    std::vector<KeptColliders> rooms_;
    KeptColliders exit_;
    std::vector<KeptColliders> crateColliders_;  // as crates_
    std::vector<MonsterSense> senses_;
    std::vector<DoorVolumes> doorVolumes_;
};

}  // namespace playbot
