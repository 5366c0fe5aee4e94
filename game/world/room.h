#pragma once
// One room of a level: a scene object whose trigger volume covers the room's
// floor. The player, the monsters and the navigation movers learn their room
// from the trigger reports of the room volumes they walk into (the physics
// tells both sides of a pair): the room they entered last is theirs; leaving a
// volume changes nothing. The room itself does nothing on an entry.
//
// A room registers itself in the level controller's room list when it is
// created (GameScript must be created first: its execution order is earlier);
// its walls register themselves in its wall list.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class Labyrinth;
class Wall;

class Room : public engine::Component {
  public:
    Room();

    // A point inside the room whose world position is the room's target
    // position; may be empty (the room's own position is used then).
    engine::Ref<engine::GameObject> customTarget;
    engine::Ref<Labyrinth> labyrinth;  // the graph this room belongs to; authored only
    bool monsterIgnore = false;        // left out of the monsters' patrol rooms

    // The point the closest-room queries measure to.
    engine::Vec3 TargetPos() const;
    // The walls that named this room, in their creation order. Entries read as
    // empty once a wall is destroyed.
    const std::vector<engine::Ref<Wall>>& Walls() const { return _walls; }

    // The wall nearest to `pos` (straight-line distance to the wall's own
    // position) that is strictly closer than `maxDist` [Units: m]; ties go to
    // the earlier wall. Logs "Return wall" followed by the wall's name and kind,
    // or alone when none qualified. nullptr when none did (always for
    // maxDist <= 0).
    Wall* GetNearbyWall(const engine::Vec3& pos, float maxDist) const;

    // Hooks for navigation movers (their mover component) entering and
    // leaving; they have no effect.
    void OnAgentEnter(engine::Component& agent);
    void OnAgentExit(engine::Component& agent);

    void Reflect(engine::Reflector& r) override;
    void Awake() override;

  private:
    friend class Wall;
    std::vector<engine::Ref<Wall>> _walls;
};

}  // namespace game
