#pragma once
// A plain figure that trails the player on its mover (Agent on the same
// object): the companion's follow without effects, finish or capture.

#include <deque>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/characters/agent.h"

namespace game {

class Player;
class Room;

class Follower : public engine::Component {
  public:
    float distOfRun = 10;  // [Units: m] farther than this from the player it runs
    engine::Ref<Agent> _agent;
    std::deque<engine::Ref<Room>> _roomsQueue;  // every room the player entered, in order

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void PlayerChangedRoom(Room* newRoom);
    engine::Routine C_Follow();
    virtual void RotateTo(const engine::Vec3& target);

    void Reflect(engine::Reflector& r) override;

  private:
    engine::Ref<Player> listening_;  // the player whose room changes this listens to
};

}  // namespace game
