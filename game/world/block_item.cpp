/*
 * Takes the object's own RigidBody on the first frame and exposes it; setKinematik ignores its
 * argument.
 */
#include "game/world/block_item.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"

namespace game {

void BlockItem::setKinematik(bool) {}

void BlockItem::Start() {
    rb = gameObject()->GetComponent<engine::RigidBody>();
}

void BlockItem::Reflect(engine::Reflector& r) {
    r.Field("rb", rb);
}

}  // namespace game
