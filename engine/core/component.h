#pragma once
// Components: the behaviour and data attached to a GameObject, with the engine's
// lifecycle. Every callback is optional. An exception escaping one is logged
// with the object's and component's names and the frame goes on.
//
// Order of calls: Awake (once, when the object is first active in a loaded
// scene) -> OnEnable -> Start (before the first Update) -> FixedUpdate / Update /
// LateUpdate every frame while enabled -> OnDisable -> OnDestroy.

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
class Reflector;

class Component : public Object {
  public:
    Component() = default;
    ~Component() override;

    GameObject* gameObject() const { return owner_; }
    Transform& transform() const;
    const std::string& name() const;  // the object's name

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled, on an object active in the hierarchy, and awake.
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    // The registered type name ("MeshRenderer"), or the C++ name if unregistered.
    std::string TypeName() const;

    // Lists the component's stored fields: one declaration serves scene loading,
    // saving and instantiation.
    virtual void Reflect(Reflector&) {}

    // ---- lifecycle (override what you need) ----
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { wantsFixedUpdate_ = false; }
    virtual void Update() { wantsUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    // ---- timed routines: stop with the component, and when its object is deactivated ----
    // Runs the routine's first step inside this call.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);  // clears the handle
    void StopAllRoutines();

    // ---- timers in game time, for as long as the component lives ----
    // Calls `fn` once after `delay` seconds. Returns an id for CancelInvoke.
    int Invoke(std::function<void()> fn, float delay);
    // Calls `fn` after `delay`, then every `interval` seconds.
    int InvokeRepeating(std::function<void()> fn, float delay, float interval);
    void CancelInvoke(int id);
    void CancelInvoke();  // all of this component's timers
    bool IsInvoking() const;

  private:
    friend class GameObject;
    friend class Runtime;
    friend class Lifecycle;
    friend void Destroy(Object* target);
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    bool dead_ = false;
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
    bool wantsFixedUpdate_ = true;
    bool listed_ = false;
    int order_ = 0;
};

}  // namespace engine
