/*
 * Keeps one shared source object in step with its game object; the registry holds the same
 * pointer, so what Update writes reaches it without registering again.
 */
#include "game/fog/vision_component.h"

#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "game/fog/vision_handler.h"

namespace game {

void VisionComponent::Reflect(engine::Reflector& r) {
    r.Field("m_VisionRange", m_VisionRange);
}

void VisionComponent::Start() {
    m_Vision = std::make_shared<Vision>(m_VisionRange);
    VisionHandler::INSTANCE().AddVision(m_Vision);
}

void VisionComponent::Update() {
    // Null until Start has run; OnDestroy checks for the same reason.
    if (!m_Vision) return;
    m_Vision->SetPosition(transform().position());
    m_Vision->SetRange(m_VisionRange);
}

void VisionComponent::OnDestroy() {
    if (m_Vision) VisionHandler::INSTANCE().RemoveVision(m_Vision);
}

}  // namespace game
