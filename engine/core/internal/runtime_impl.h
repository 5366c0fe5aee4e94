#pragma once
// Private state of the Runtime, shared by the core's source files.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {

struct RoutineState {
    uint64_t id = 0;
    Routine::CoHandle handle;
    Component* owner = nullptr;  // nullptr for a task
    bool hasToken = false;
    CancellationToken token;
    bool done = false;
    bool running = false;
};

struct Timer {
    int id = 0;
    Component* owner = nullptr;
    std::function<void()> fn;
    double next = 0;
    float interval = 0;
    bool repeat = false;
    bool dead = false;
};

struct SystemEntry {
    int id = 0;
    Phase phase;
    int order = 0;
    std::function<void()> fn;
};

using OrderedList = std::map<int, std::vector<Component*>>;

struct Runtime::Impl {
    RuntimeDef def;

    // clocks
    double time = 0, unscaledTime = 0, fixedAccum = 0;
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    float fixedDeltaTime = 0.02f;
    bool inFixedStep = false;
    int frame = 0;
    int targetFrameRate = -1;
    int qualityLevel = 2;

    // scenes
    std::vector<std::unique_ptr<Scene>> scenes;
    Scene* active = nullptr;
    std::vector<std::pair<std::unique_ptr<Scene>, LoadSceneMode>> pendingLoads;
    Event<Scene*, LoadSceneMode> sceneLoaded;
    Event<Scene*> sceneUnloaded;

    // component lists
    OrderedList updates, lateUpdates, fixedUpdates;
    std::vector<Component*> startQueue;
    bool listsDirty = false;

    // destruction
    std::vector<Handle> destroyQueue;
    std::vector<std::pair<Handle, double>> delayedDestroy;
    std::vector<std::unique_ptr<GameObject>> objectGraveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;

    // routines and timers
    std::vector<std::unique_ptr<RoutineState>> routines;
    std::unordered_map<uint64_t, RoutineState*> routineById;
    uint64_t nextRoutineId = 1;
    std::vector<Timer> timers;
    int nextTimerId = 1;

    // services of higher modules, in creation order
    std::vector<std::pair<std::type_index, std::unique_ptr<Runtime::Service>>> services;

    // systems
    std::vector<SystemEntry> systems;
    int nextSystemId = 1;

    void RunSystems(Phase phase);
    void ProcessSceneChanges();
    void RunFixedSteps();
    void RunStarts();
    void RunList(OrderedList& list, int which);
    void RunTimers();
    void RunRoutines();
    void ProcessDestroys();
    void CompactLists();
    void DestroyScene(Scene& s);
};

Runtime::Impl& RT();

// Lifecycle transitions, shared by GameObject, Component, Scene and the Runtime.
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
        const GameObject& src, class RemapRefContext& ctx,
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
