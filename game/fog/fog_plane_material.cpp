/*
 * Links the fog to the renderer of its plane: the plane's own material is fetched here, and
 * ShowsFog decides whether the mask has a viewer.
 */
#include "engine/gpu/graphics_device.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/fog/fog_manager_impl.h"
#include "game/fog/fog_of_war_manager.h"

namespace game::fogimpl {

std::shared_ptr<engine::Material> FogPlaneMaterial(engine::GameObject& plane) {
    auto* renderer = plane.GetComponent<engine::MeshRenderer>();
    return renderer ? renderer->material() : nullptr;
}

}  // namespace game::fogimpl

namespace game {

bool FogOfWarManager::ShowsFog() const {
    // The output texture counts as a viewer even without a GL context; the plane route needs each
    // condition below to hold.
    if (m_FogOfWarOutput) return true;
    if (!m_FogMaterial || !engine::GraphicsDevice::available()) return false;
    engine::GameObject* plane = m_FogPlane.Get();
    if (!plane || !plane->activeInHierarchy()) return false;
    const auto* renderer = plane->GetComponent<engine::MeshRenderer>();
    return renderer && renderer->enabled() && !engine::Camera::allCameras().empty();
}

}  // namespace game
