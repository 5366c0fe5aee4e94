/*
 * Registers the three render components by name once per process; the flag is set before
 * registering, so a nested call returns at once.
 */
#include "engine/render/render_types.h"

#include "engine/core/reflect.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"

namespace engine {

void RegisterRenderTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry::Register<MeshRenderer>("MeshRenderer");
    TypeRegistry::Register<Camera>("Camera");
    TypeRegistry::Register<Light>("Light");
}

}  // namespace engine
