#include "engine/render/mesh_renderer.h"
#include "game/fog/fog_manager_impl.h"

namespace game::fogimpl {

std::shared_ptr<engine::Material> FogPlaneMaterial(engine::GameObject& plane) {
    auto* renderer = plane.GetComponent<engine::MeshRenderer>();
    return renderer ? renderer->material() : nullptr;
}

}  // namespace game::fogimpl
