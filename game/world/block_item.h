#pragma once
// A movable object the player shoves against a door to jam it (a crate): a
// dynamic RigidBody on its own object. The door reads it; the monster's
// breaking kick throws it away.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace game {

class BlockItem : public engine::Component {
  public:
    engine::Ref<engine::RigidBody> rb;  // taken from its own object on the first frame

    // Kept for the content's callers; it has no effect.
    void setKinematik(bool k);

    void Start() override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
