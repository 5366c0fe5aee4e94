#pragma once
// The monster's field of attention: a trigger volume (any shape, authored with
// each monster, usually on a child object) that passes what stays in it on to
// its monster, at most one collider per 0.05 s over all colliders inside it.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class Monster;

class PlayerChecker : public engine::Component {
  public:
    // Seconds between two reports to the monster.
    static constexpr float kInterval = 0.05f;

    engine::Ref<Monster> monster;  // authored
    float dps = 0;                 // [Units: s] accumulated since the last report

    // Each stay report adds the frame's duration; the one that reaches
    // kInterval resets it and goes to Monster::PlayerCheck.
    void OnTriggerStay(engine::Collider& other) override;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
