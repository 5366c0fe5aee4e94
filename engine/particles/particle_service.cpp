#include "engine/particles/particle_service.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/particles/particle_system.h"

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

int ParticleService::AddAfterStep(std::function<void()> fn) {
    after_.emplace_back(nextId_, std::move(fn));
    return nextId_++;
}

void ParticleService::RemoveAfterStep(int id) {
    for (auto& [i, fn] : after_)
        if (i == id) fn = nullptr;
}

void ParticleService::Step() {
    const float scaled = Time::deltaTime(), real = Time::unscaledDeltaTime();
    for (size_t i = 0; i < systems_.size(); ++i) {
        ParticleSystem* s = systems_[i];
        if (!s || !s->isActiveAndEnabled()) continue;
        s->Simulate(s->settings().useUnscaledTime ? real : scaled);
    }
    std::erase(systems_, nullptr);
    for (size_t i = 0; i < after_.size(); ++i)
        if (after_[i].second) after_[i].second();
    std::erase_if(after_, [](const auto& e) { return !e.second; });
}

}  // namespace engine
