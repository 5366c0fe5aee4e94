#pragma once
// Finding components in the scene of a given component: the level's own
// objects, not those of the shell scene beside it. A component of a detached
// tree (an authoring tool's scene being built) searches its own tree.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace game {

// The root objects to search from `c`: its scene's roots, or its tree's root.
std::vector<engine::GameObject*> SearchRoots(const engine::Component& c);

// Components of type T on active objects (all objects with `includeInactive`),
// in scene order, depth first.
template <class T>
std::vector<T*> FindInScene(const engine::Component& from, bool includeInactive = false) {
    std::vector<T*> out;
    for (engine::GameObject* root : SearchRoots(from))
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <class T>
T* FindFirstInScene(const engine::Component& from, bool includeInactive = false) {
    for (engine::GameObject* root : SearchRoots(from))
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

}  // namespace game
