/*
 * Update turns a press into a MapClick call, which goes from camera ray to physics hit to the
 * agent's destination and gives up quietly at the first step that yields nothing.
 */
#include "apps/fog_test/movement_component.h"

#include "apps/fog_test/camera_ray.h"
#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/physics.h"
#include "engine/platform/input.h"

namespace fog_test {

void MovementComponent::Reflect(engine::Reflector& r) {
    r.Field("m_WalkableMask", m_WalkableMask);
}

void MovementComponent::Start() {
    engine::Input::SetPointerConfined(true);
}

void MovementComponent::OnDestroy() {
    engine::Input::SetPointerConfined(false);
}

void MovementComponent::Update() {
    for (const engine::PointerEvent& e : engine::Input::pointerEvents())
        if (e.id == 0 && e.phase == engine::PointerPhase::Down) {
            MapClick(e.position);
            // One press a frame is enough: MapClick ignores the event's own position, so a second
            // would only repeat the query.
            break;
        }
}

void MovementComponent::MapClick(const engine::Vec2&) {
    engine::Vec3 origin, direction;
    if (!MainCameraRay(engine::Input::mousePosition(), origin, direction)) return;
    // With the default mask of 0 no layer can be hit.
    const auto hit = engine::Physics::Raycast(origin, direction, 100.0f, m_WalkableMask);
    if (!hit) return;
    if (auto* agent = gameObject()->GetComponent<engine::NavMeshAgent>())
        agent->SetDestination(hit->point);
}

}  // namespace fog_test
