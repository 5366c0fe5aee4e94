/*
 * Hands its own object to static batching as the root, once.
 */
#include "game/world/static_geometry.h"

#include "engine/render/static_batching.h"

namespace game {

void StaticGeometry::Start() {
    engine::StaticBatching::Combine(gameObject());
}

}  // namespace game
