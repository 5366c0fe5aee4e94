#pragma once
// Fog test bench: places a copy of a vision source, wall or enemy template at
// the unit's position (no rotation, at the scene root). The bench's buttons
// call the three operations; no game code does.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace fog_test {

class DemoSpawner : public engine::Component {
  public:
    engine::Ref<engine::GameObject> m_Player;          // the unit
    engine::Ref<engine::GameObject> m_VisionTemplate;  // templates (or inactive scene objects)
    engine::Ref<engine::GameObject> m_WallTemplate;
    engine::Ref<engine::GameObject> m_EnemyTemplate;

    // Each returns the copy, or null when the unit or the template is missing.
    engine::GameObject* SpawnVision();
    engine::GameObject* SpawnWall();
    engine::GameObject* SpawnEnemy();

    void Reflect(engine::Reflector& r) override;

  private:
    engine::GameObject* Spawn(const engine::Ref<engine::GameObject>& original);
};

}  // namespace fog_test
