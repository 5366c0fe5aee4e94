#pragma once
// Private to engine/particles: the per-Runtime pass that steps every enabled
// particle system once a frame (Phase::Render, order kParticleRenderOrder,
// before the cameras draw), then lets the particle renderers build their quads.

#include <functional>
#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class ParticleSystem;

class ParticleService : public Runtime::Service {
  public:
    ParticleService();
    ~ParticleService() override;

    void Add(ParticleSystem* s);
    void Remove(ParticleSystem* s);
    // Called after the systems have stepped, in the same pass (renderers join here).
    int AddAfterStep(std::function<void()> fn);
    void RemoveAfterStep(int id);

    // The current runtime's pass (made on first use); nullptr with no runtime.
    static ParticleService* Get();
    // The current runtime's pass if it exists.
    static ParticleService* Find();

    // Steps every enabled system by the frame's time (what the pass does).
    void Step();

  private:
    Runtime* runtime_;
    int systemId_ = -1;
    std::vector<ParticleSystem*> systems_;
    std::vector<std::pair<int, std::function<void()>>> after_;
    int nextId_ = 1;
};

}  // namespace engine
