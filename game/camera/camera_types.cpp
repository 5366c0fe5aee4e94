/*
 * Ties each camera component class to the type name it is created by; a renamed string no longer
 * matches authored scenes.
 */
#include "game/camera/camera_types.h"

#include "engine/core/reflect.h"
#include "game/camera/game_camera.h"
#include "game/camera/mini_map.h"
#include "game/camera/occluder_fade.h"

namespace game {

void RegisterCameraTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<GameCamera>("GameCamera");
    TypeRegistry::Register<MiniMap>("MiniMap");
    TypeRegistry::Register<OccluderFade>("OccluderFade");
}

}  // namespace game
