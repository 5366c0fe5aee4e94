/*
 * Polls the fog once a second and boils the answer down to one visible flag, which Show applies to
 * both lists.
 */
#include "game/fog/fog_hide_component.h"

#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "game/fog/fog_of_war_manager.h"

namespace game {

void FogHideComponent::Reflect(engine::Reflector& r) {
    r.Field("m_RenderersToHide", m_RenderersToHide);
    r.Field("m_ObjectsToHide", m_ObjectsToHide);
}

void FogHideComponent::Start() {
    InvokeRepeating([this] { CheckIfInFog(); }, 1.0f, 1.0f);
}

void FogHideComponent::CheckIfInFog() {
    // Looked up afresh at each check, so a manager that appears or goes later is noticed at the
    // next one.
    FogOfWarManager* fog = FogOfWarManager::INSTANCE.Get();
    if (!fog) return;
    Show(!fog->IsPositionInFog(transform().position()));
}

void FogHideComponent::Reveal() {
    Show(true);
}

void FogHideComponent::Show(bool visible) {
    // Entries whose reference gives null are skipped, so one missing object does not stop the
    // rest.
    for (const auto& r : m_RenderersToHide)
        if (engine::MeshRenderer* renderer = r.Get()) renderer->SetEnabled(visible);
    for (const auto& o : m_ObjectsToHide)
        if (engine::GameObject* object = o.Get()) object->SetActive(visible);
}

}  // namespace game
