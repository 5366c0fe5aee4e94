/*
 * Makes the nav components known to the type registry under fixed names, on the first call only.
 */
#include "engine/nav/nav_types.h"

#include "engine/core/reflect.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"

namespace engine {

void RegisterNavTypes() {
    static bool done = false;
    if (done) return;
    // Set before registering, so a nested call returns at once.
    done = true;
    TypeRegistry::Register<NavMeshSurface>("NavMeshSurface");
    TypeRegistry::Register<NavMeshAgent>("NavMeshAgent");
    TypeRegistry::Register<NavMeshObstacle>("NavMeshObstacle");
}

}  // namespace engine
