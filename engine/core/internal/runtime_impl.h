/*
 * Holds the one shared state behind the Runtime, reached through RT(): clocks, scenes, component
 * lists, destruction queues, routines, timers, services and systems. Other core code queues work
 * here, as Destroy does with handles in destroyQueue, and the member functions work through it.
 * Owning containers sit beside lists of raw pointers, so whatever frees an object must also drop
 * it from those lists.
 */
#pragma once
// Private to engine/core: the state of the Runtime, shared by the core's source
// files.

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

// Stored by value in Impl::timers, so a timer added from a callback can reallocate the vector and
// invalidate references to its elements.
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
    // In seconds: 0.02 gives 50 fixed steps per second of accumulated time.
    float fixedDeltaTime = 0.02f;
    bool inFixedStep = false;
    int frame = 0;
    int targetFrameRate = -1;
    bool quitRequested = false;
    int exitCode = 0;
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
    // The graveyards own what is moved into them, so those objects stay alive until the vectors
    // are emptied.
    std::vector<std::unique_ptr<GameObject>> objectGraveyard;
    std::vector<std::unique_ptr<Component>> componentGraveyard;

    // routines and timers
    std::vector<std::unique_ptr<RoutineState>> routines;
    // Points into the states owned by routines. Growing that vector keeps the addresses valid, but
    // an entry must leave this map before its state is freed.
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

}  // namespace engine
