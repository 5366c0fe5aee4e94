#include "game/fog/fog_types.h"

#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/serial/asset.h"
#include "game/fog/camera_movement.h"
#include "game/fog/demo_spawner.h"
#include "game/fog/fog_hide_component.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/fog/fog_test_scene.h"
#include "game/fog/look_at_camera_component.h"
#include "game/fog/movement_component.h"
#include "game/fog/shader_references.h"
#include "game/fog/vision_block_component.h"
#include "game/fog/vision_component.h"

namespace game {

void RegisterFogTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<FogOfWarManager>("FogOfWarManager");
    TypeRegistry::Register<VisionComponent>("VisionComponent");
    TypeRegistry::Register<VisionBlockComponent>("VisionBlockComponent");
    TypeRegistry::Register<FogHideComponent>("FogHideComponent");
    TypeRegistry::Register<DemoSpawner>("DemoSpawner");
    TypeRegistry::Register<CameraMovement>("CameraMovement");
    TypeRegistry::Register<MovementComponent>("MovementComponent");
    TypeRegistry::Register<LookAtCameraComponent>("LookAtCameraComponent");
    engine::AssetRegistry::Register<ShaderReferences>("ShaderReferences");
    engine::SceneManager::RegisterScene(kFogTestSceneName, &BuildFogTestScene);
}

}  // namespace game
