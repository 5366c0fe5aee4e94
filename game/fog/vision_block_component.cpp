/*
 * Registers a collider with the fog manager and, from a repeating timer, registers it again once
 * its placement differs from the remembered one. Start, the timer and OnDestroy each look the
 * manager up afresh and skip the call when there is none.
 */
#include "game/fog/vision_block_component.h"

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "game/fog/fog_of_war_manager.h"

namespace game {

namespace {
bool Same(const engine::Vec3& a, const engine::Vec3& b) {
    const engine::Vec3 d = a - b;
    // The limit on the squared length equals a distance of about 0.00001, which absorbs rounding
    // noise.
    return glm::dot(d, d) < 9.99999944e-11f;
}
}  // namespace

void VisionBlockComponent::Reflect(engine::Reflector& r) {
    r.Field("m_UpdateOnTransform", m_UpdateOnTransform);
    r.Field("m_UpdateTimeInterval", m_UpdateTimeInterval);
}

// The baseline moves only at a registration, not at every check, so slow drift adds up: three
// moves of 0.000004 make 0.000012 and count as a change.
void VisionBlockComponent::Remember() {
    PreviousPosition = transform().position();
    PreviousRotation = transform().eulerAngles();
    PreviousScale = transform().lossyScale();
}

void VisionBlockComponent::Start() {
    Remember();
    m_Collider = gameObject()->GetComponent<engine::Collider>();
    if (FogOfWarManager* fog = FogOfWarManager::INSTANCE.Get()) fog->SetVisionBlocker(m_Collider);
    // The flag is read here once to start the timer; switching it on later starts none.
    if (m_UpdateOnTransform)
        InvokeRepeating([this] { UpdateVisionBlocker(); }, m_UpdateTimeInterval,
                        m_UpdateTimeInterval);
}

void VisionBlockComponent::UpdateVisionBlocker() {
    if (!HasTransformUpdated() || !m_UpdateOnTransform) return;
    Remember();
    if (FogOfWarManager* fog = FogOfWarManager::INSTANCE.Get()) fog->SetVisionBlocker(m_Collider);
}

bool VisionBlockComponent::HasTransformUpdated() const {
    if (!Same(transform().position(), PreviousPosition)) return true;
    if (!Same(transform().eulerAngles(), PreviousRotation)) return true;
    return !Same(transform().lossyScale(), PreviousScale);
}

void VisionBlockComponent::OnDestroy() {
    if (FogOfWarManager* fog = FogOfWarManager::INSTANCE.Get())
        fog->RemoveVisionBlocker(m_Collider);
}

}  // namespace game
