#pragma once
// A plain figure that trails the player on its mover (Agent on the same
// object): the companion's follow without effects, finish or capture.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/characters/agent.h"

namespace game {

class Follower : public engine::Component {
  public:
    float distOfRun = 10;  // [Units: m] farther than this from the player it runs
    engine::Ref<Agent> _agent;

    void Awake() override;
    // Takes the player's room and starts following.
    void Start() override;

    engine::Routine C_Follow();
    virtual void RotateTo(const engine::Vec3& target);

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
