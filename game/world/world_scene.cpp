/*
 * Picks the objects where FindInScene and FindFirstInScene start; a component without a game
 * object yields no roots.
 */
#include "game/world/world_scene.h"

namespace game {

std::vector<engine::GameObject*> SearchRoots(const engine::Component& c) {
    engine::GameObject* o = c.gameObject();
    if (!o) return {};
    if (engine::Scene* scene = o->scene()) return scene->GetRootGameObjects();
    while (o->parent()) o = o->parent();
    return {o};
}

}  // namespace game
