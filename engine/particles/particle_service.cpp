/*
 * Runs one pass per runtime over the enabled particle systems and their renderers. The constructor
 * hooks Step into the frame and the destructor unhooks it. Components add and remove themselves
 * through two lists of plain pointers that own nothing. Step simulates the systems first, so the
 * quads are built from this frame's particles, and both lists drop their removed entries only
 * after being walked.
 */
#include "engine/particles/internal/particle_service.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/particles/particle_system.h"
#include "engine/particles/particle_system_renderer.h"
#include "engine/render/camera.h"

namespace engine {

ParticleService::ParticleService() : runtime_(&Runtime::Current()) {
    systemId_ = runtime_->AddSystem(
        Phase::Render, [this] { Step(); }, kParticleRenderOrder);
}

ParticleService::~ParticleService() {
    runtime_->RemoveSystem(systemId_);
}

ParticleService* ParticleService::Get() {
    if (!Runtime::HasCurrent()) return nullptr;
    return &Runtime::Current().GetService<ParticleService>();
}

ParticleService* ParticleService::Find() {
    // Runtime::Current() is reached only once a runtime is known to exist.
    if (!Runtime::HasCurrent()) return nullptr;
    return Runtime::Current().FindService<ParticleService>();
}

void ParticleService::Add(ParticleSystem* s) {
    if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
}

void ParticleService::Remove(ParticleSystem* s) {
    // Cleared, not erased: the pass may be walking the list.
    for (auto& e : systems_)
        if (e == s) e = nullptr;
}

void ParticleService::Add(ParticleSystemRenderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end())
        renderers_.push_back(r);
}

void ParticleService::Remove(ParticleSystemRenderer* r) {
    for (auto& e : renderers_)
        if (e == r) e = nullptr;
}

void ParticleService::Step() {
    const float scaled = Time::deltaTime(), real = Time::unscaledDeltaTime();
    // Walked by index, since an Add during the pass may reallocate the list and would break
    // iterators.
    for (size_t i = 0; i < systems_.size(); ++i) {
        ParticleSystem* s = systems_[i];
        if (!s || !s->isActiveAndEnabled()) continue;
        s->Simulate(s->settings().useUnscaledTime ? real : scaled);
    }
    // Removed entries are null until here, where no loop holds an index into the list.
    std::erase(systems_, nullptr);
    if (renderers_.empty()) return;
    const Camera* camera = Camera::main();
    for (size_t i = 0; i < renderers_.size(); ++i) {
        ParticleSystemRenderer* r = renderers_[i];
        if (r && r->isActiveAndEnabled()) r->BuildMesh(camera);
    }
    std::erase(renderers_, nullptr);
}

}  // namespace engine
