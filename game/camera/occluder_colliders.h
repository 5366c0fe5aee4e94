#pragma once
// The physics side of OccluderFade: solid colliders and their boxes as plain
// corners, so the fading code needs no physics types (the physics' and the
// renderer's box types do not meet in one file).

#include <cstdint>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace game {

// A solid (not trigger) collider's object and its world box.
struct SolidBox {
    engine::GameObject* object = nullptr;
    engine::Vec3 min{0, 0, 0};  // [Units: m]
    engine::Vec3 max{0, 0, 0};  // [Units: m]
};

// Enabled solid colliders on `layerMask` whose bounds meet the box around `centre`
// with half size `halfExtents`, one entry per collider.
std::vector<SolidBox> SolidBoxesIn(const engine::Vec3& centre, const engine::Vec3& halfExtents,
                                   uint32_t layerMask);

// The first enabled solid collider of `object` itself (not its children), or
// false when it has none.
bool SolidBoxOf(const engine::GameObject& object, SolidBox& out);

// Pushes the transforms moved since the last physics step into the physics
// world now, as the fade's region queries do.
void SyncPhysicsWorld();

}  // namespace game
