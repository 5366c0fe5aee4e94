#pragma once
// Private to engine/particles: the per-Runtime pass that steps every enabled
// particle system once a frame (Phase::Render, order kParticleRenderOrder,
// before the cameras draw), then has the particle renderers build their quads.

#include <vector>

#include "engine/core/runtime.h"

namespace engine {

class ParticleSystem;
class ParticleSystemRenderer;

class ParticleService : public Runtime::Service {
  public:
    ParticleService();
    ~ParticleService() override;

    void Add(ParticleSystem* s);
    void Remove(ParticleSystem* s);
    // Renderers rebuild their quads after the systems have stepped.
    void Add(ParticleSystemRenderer* r);
    void Remove(ParticleSystemRenderer* r);

    // The current runtime's pass (made on first use); nullptr with no runtime.
    static ParticleService* Get();
    // The current runtime's pass if it exists.
    static ParticleService* Find();

    // Steps every enabled system by the frame's time, then rebuilds the
    // renderers' quads facing the main camera (what the pass does).
    void Step();

  private:
    Runtime* runtime_;
    int systemId_ = -1;
    std::vector<ParticleSystem*> systems_;
    std::vector<ParticleSystemRenderer*> renderers_;
};

}  // namespace engine
