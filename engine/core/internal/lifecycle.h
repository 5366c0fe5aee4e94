#pragma once
// Private to engine/core: the lifecycle transitions of components and object
// trees, shared by GameObject, Component, Scene and the Runtime.

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace engine {

class RemapRefContext;

class Lifecycle {
  public:
    // Wakes every sleeping component in the tree that is active in the hierarchy
    // (Awake, then OnEnable), lower execution order first.
    static void WakeTree(GameObject* root);
    static void WakeComponents(std::vector<Component*> comps);
    static void Enable(Component* c);
    static void Disable(Component* c);
    // After `root`'s active-in-hierarchy changed.
    static void Activate(GameObject* root);
    static void Deactivate(GameObject* root);
    // OnDisable / OnDestroy and stops routines and timers; marks dead.
    static void Kill(Component* c);
    static void KillTree(GameObject* root);
    static void SetSceneRecursive(GameObject* o, Scene* s);
    // Runs a lifecycle call, logging an escaped exception with the names involved.
    template <class F>
    static void Guard(Component* c, const char* what, F&& f);
    static void StopRoutinesOf(Component* c);
    static void StopTimersOf(Component* c);
    static void AddToLists(Component* c);
    static void Collect(GameObject* o, std::vector<Component*>& out, bool sleepingOnly);
    static void ReportException(Component* c, const char* what, const char* message);
    // Copies a tree (detached, asleep) with references into it remapped.
    static std::unique_ptr<GameObject> Clone(const GameObject& original);
    static std::unique_ptr<GameObject> CloneNode(
        const GameObject& src, RemapRefContext& ctx,
        std::vector<std::pair<Component*, Component*>>& comps);
    // Puts a detached tree under `parent` or at the root of the active scene.
    static GameObject* Place(std::unique_ptr<GameObject> tree, GameObject* parent);
};

template <class F>
void Lifecycle::Guard(Component* c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        ReportException(c, what, e.what());
    } catch (...) {
        ReportException(c, what, "unknown exception");
    }
}

}  // namespace engine
