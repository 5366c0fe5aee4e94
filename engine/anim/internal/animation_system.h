#pragma once
// Private to engine/anim: the per-Runtime pass that drives the enabled
// animators, legacy clip players and spring chains once a frame, after the
// updates and routines (Phase::PostUpdate): animators first, then legacy
// players, then springs (which sway from the pose the clips just wrote).

#include <string>
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class GameObject;

// Delivers an animation event to the enabled receivers on `go`; false when none
// took it. Exceptions escaping a receiver are logged with the names involved.
bool SendAnimationEvent(GameObject& go, const std::string& event);

class Animator;
class LegacyAnimation;
class SpringBone;

class AnimationSystem : public Runtime::Service {
  public:
    AnimationSystem();
    ~AnimationSystem() override;

    // Components join while enabled. Safe to call during the pass.
    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(LegacyAnimation* a);
    void Remove(LegacyAnimation* a);
    void Add(SpringBone* s);
    void Remove(SpringBone* s);

    // Finds the current runtime's pass (creating it), or nullptr with no runtime.
    static AnimationSystem* Get();
    // The current runtime's pass if it exists (for leaving it while shutting down).
    static AnimationSystem* Find();

  private:
    void Run();
    template <class T>
    static void Erase(std::vector<T*>& list, T* item);

    Runtime* runtime_;
    int systemId_ = -1;
    std::vector<Animator*> animators_;
    std::vector<LegacyAnimation*> legacy_;
    std::vector<SpringBone*> springs_;
};

}  // namespace engine
