#pragma once
// The per-runtime owner of every tween. It is made on first use through
// Runtime::Current().GetService<TweenManager>() (the tween:: functions do that)
// and then advances its tweens once per frame in Phase::Tweens. It dies with the
// runtime, after the scenes, without calling any callback.

#include <memory>

#include "engine/core/runtime.h"
#include "engine/tween/tween.h"

namespace engine {

class TweenManager : public Runtime::Service {
  public:
    TweenManager();  // registers its system with Runtime::Current()
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Tweens neither completed nor killed (some may have a target destroyed this frame).
    int ActiveCount() const;
    // See tween::Kill.
    int Kill(const Object* target, bool complete = false);
    // Every tween; with `complete`, each first jumps to its end and completes.
    void KillAll(bool complete = false);

    // The manager of the current runtime, or nullptr when there is no runtime or it
    // has made no tween yet.
    static TweenManager* Find();

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
