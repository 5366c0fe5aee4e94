#pragma once
// Turns a checked level map (level_map.h) into the scene file of the level:
// the level controller with its references filled (the authoring action
// BuildLevel), the labyrinth with its rooms (trigger volume, Room component,
// floor on "Ground", four Wall components whose geometry sits on "Block" with
// static box colliders, merged per room by StaticGeometry), swinging doors on
// hinges (each swinging door with its Door, the two DoorCollider volumes either
// side and a carving NavMeshObstacle that is off until the door is jammed),
// door frames and dead ends, the exit door with its trigger and finish point,
// the key, coins and crates (BlockItem bodies), the navigation surface, a
// light, and instances of the templates the other subsystems provide:
//   Player, Zorelle, GameCamera, GameUI (the level's interface with the
//   joystick; its scream overlay shows the showcase camera's picture),
//   Monster_M_1 .. Monster_M_5, MonsterRoom (the monster showcase, far below
//   the labyrinth), TutorTrigger.
// A hub map gives a lit stage with the player, the camera and the hub's
// interface (template HubUI) under a HubScript.
//
// Walls: every room has Wall_Left, Wall_Right, Wall_Up and Wall_Down. A wall
// between two rooms is built once, under the room created first (its Right or
// Down wall); the other room's copy has Hide set, no geometry of its own, and
// points at the same scenery. BroWall pairs the two copies. IsOpen is true for
// open edges, doorways, doors and the exit. doorObjects hold the frame (and the
// door leaf), deadEndObjects the frame and the bricks of a dead end.
//
// Rooms are laid out on a grid of room_size metres: column c, row r has its
// centre at x = c * size, z = (height - 1 - r) * size, floor top at y = 0.
// Rooms are created (and so registered) row by row from the north-west.

#include <string>

#include "engine/core/reflect.h"
#include "tools/levelbuilder/level_map.h"

namespace levelbuilder {

// Fixed dimensions of the built geometry [Units: m].
struct BuildDims {
    static constexpr float wallThickness = 0.3f;
    static constexpr float doorWidth = 2.4f;   // the gap in a wall with a door frame
    static constexpr float doorHeight = 2.4f;  // below wall_height (at least 2.5)
    // Each swinging door's two jam volumes, one either side of the wall.
    static constexpr float volumeWidth = 2.3f;  // along the wall
    static constexpr float volumeDepth = 1.6f;  // away from the wall's face
    static constexpr float volumeHeight = 2.4f;
};

// The scene as JSON in the scene file format (engine/serial/scene_file.h).
engine::Json BuildLevelScene(const LevelMap& map);
// The scene file's text, laid out as every content file is.
std::string LevelSceneText(const LevelMap& map);

}  // namespace levelbuilder
