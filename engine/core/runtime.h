#pragma once
// The engine's state and its frame. One Runtime is current at a time (the app,
// or one per test); the static services (Time, SceneManager, Random ...) read it.
//
// Order of one frame, Step(dt):
//   1. scene changes requested last frame: unloads, then loads (Awake, OnEnable,
//      scene-loaded notification)
//   2. Input systems
//   3. fixed steps, 0.02 s of game time each (at most maxFixedSteps a frame):
//      components' FixedUpdate, then Physics systems (step, trigger reports)
//   4. Start for components not started yet, then Update
//   5. timers (Invoke / InvokeRepeating), then timed routines resumed
//   6. LateUpdate
//   7. Tween systems
//   8. Render systems
//   9. end-of-frame destruction (OnDisable, OnDestroy, then freed)

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace engine {

enum class Phase { Input, Physics, PreUpdate, PostUpdate, Tweens, Render, EndOfFrame };

struct RuntimeDef {
    bool headless = true;
    uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;  // [Units: s] [Limit: > 0]
    int maxFixedSteps = 5;         // fixed steps run at most per frame
    int qualityLevelCount = 3;     // quality levels, index 0 the lowest
    int qualityLevel = 2;          // the configured level
};

class Runtime {
  public:
    explicit Runtime(const RuntimeDef& def = {});
    ~Runtime();  // destroys every scene (OnDisable / OnDestroy run)
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();  // aborts when there is none
    static bool HasCurrent();

    // Runs one frame: `dt` seconds of real time (game time advances by dt * time scale).
    void Step(float dt);
    // Runs `frames` frames of `dt` each.
    void Run(int frames, float dt);

    // Adds a system called once per frame in `phase` (Physics: once per fixed step),
    // lower `order` first. Returns an id for RemoveSystem.
    int AddSystem(Phase phase, std::function<void()> fn, int order = 0);
    void RemoveSystem(int id);

    // Explicit execution order of a component type: lower runs earlier in each
    // lifecycle step. Types without one run at 0.
    template <class T>
    static void SetExecutionOrder(int order) {
        SetExecutionOrder(typeid(T), order);
    }
    static void SetExecutionOrder(const std::type_info& type, int order);
    static int ExecutionOrderOf(const std::type_info& type);

    // Per-runtime state of a higher module (the physics world, the tween manager),
    // created on first use. Services are destroyed after the scenes, newest first,
    // so components may still reach them in OnDestroy.
    struct Service {
        virtual ~Service() = default;
    };
    template <class T>
    T& GetService() {
        static_assert(std::is_base_of_v<Service, T>);
        if (Service* s = FindService(typeid(T))) return static_cast<T&>(*s);
        auto owned = std::make_unique<T>();
        T& ref = *owned;
        AddService(typeid(T), std::move(owned));
        return ref;
    }
    template <class T>
    T* FindService() {
        return static_cast<T*>(FindService(typeid(T)));
    }

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    Service* FindService(const std::type_info& type);
    void AddService(const std::type_info& type, std::unique_ptr<Service> s);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
