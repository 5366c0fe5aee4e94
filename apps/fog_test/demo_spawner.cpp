/*
 * Three public operations differ only in the template they pass to one private helper, which does
 * the copying and makes sure the copy is active. Nothing is remembered between calls, so each call
 * adds another object.
 */
#include "apps/fog_test/demo_spawner.h"

#include "engine/core/reflect.h"
#include "engine/core/transform.h"

namespace fog_test {

void DemoSpawner::Reflect(engine::Reflector& r) {
    r.Field("m_Player", m_Player);
    r.Field("m_VisionTemplate", m_VisionTemplate);
    r.Field("m_WallTemplate", m_WallTemplate);
    r.Field("m_EnemyTemplate", m_EnemyTemplate);
}

engine::GameObject* DemoSpawner::Spawn(const engine::Ref<engine::GameObject>& original) {
    engine::GameObject* unit = m_Player.Get();
    engine::GameObject* source = original.Get();
    // Both are dereferenced below, so either one missing ends the call before anything is created.
    if (!unit || !source) return nullptr;
    // The quaternion takes w first, so 1, 0, 0, 0 is the identity.
    engine::GameObject* copy = engine::Instantiate(*source, unit->transform().position(),
                                                   engine::Quat(1, 0, 0, 0), nullptr);
    // A template kept as an inactive object of the scene makes inactive copies.
    if (copy && !copy->activeSelf()) copy->SetActive(true);
    return copy;
}

engine::GameObject* DemoSpawner::SpawnVision() {
    return Spawn(m_VisionTemplate);
}
engine::GameObject* DemoSpawner::SpawnWall() {
    return Spawn(m_WallTemplate);
}
engine::GameObject* DemoSpawner::SpawnEnemy() {
    return Spawn(m_EnemyTemplate);
}

}  // namespace fog_test
