/*
 * Exposes the skin's authored number to the engine's reflection.
 */
#include "game/characters/skin.h"

#include "engine/core/reflect.h"

namespace game {

void Skin::Reflect(engine::Reflector& r) {
    r.Field("SkinId", SkinId);
}

}  // namespace game
