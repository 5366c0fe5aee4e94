/*
 * Advances the registered animators, legacy animations and spring bones once a frame from one
 * PostUpdate callback, and hands named animation events to the components of an object. Components
 * enter and leave the three lists through Add and Remove, which can happen while Run is walking
 * them. Removal therefore just empties a slot, and Run skips empty slots and compacts the lists
 * once its loops are done.
 */
#include "engine/anim/internal/animation_system.h"

#include <algorithm>

#include "engine/anim/animation_event_receiver.h"
#include "engine/anim/animator.h"
#include "engine/anim/legacy_animation.h"
#include "engine/anim/spring_bone.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {

bool SendAnimationEvent(GameObject& go, const std::string& event) {
    bool received = false;
    for (int i = 0; i < go.componentCount(); ++i) {
        Component* c = go.GetComponentAt(i);
        if (!c->isActiveAndEnabled()) continue;
        auto* r = dynamic_cast<AnimationEventReceiver*>(c);
        if (!r) continue;
        // A throwing receiver is logged and the loop goes on, so later components still get the
        // event. It counts as received, which keeps the animator from also warning that the event
        // has no receiver.
        try {
            received |= r->ReceiveAnimationEvent(event);
        } catch (const std::exception& ex) {
            received = true;
            Log::Error("Exception in animation event '{}' of {} on '{}': {}", event, c->TypeName(),
                       go.name(), ex.what());
        } catch (...) {
            received = true;
            Log::Error("Exception in animation event '{}' of {} on '{}'", event, c->TypeName(),
                       go.name());
        }
    }
    return received;
}

AnimationSystem::AnimationSystem() : runtime_(&Runtime::Current()) {
    // The callback captures this, so the destructor has to unregister it by this id.
    systemId_ = runtime_->AddSystem(
        Phase::PostUpdate, [this] { Run(); }, 0);
}

AnimationSystem::~AnimationSystem() {
    runtime_->RemoveSystem(systemId_);
}

AnimationSystem* AnimationSystem::Get() {
    if (!Runtime::HasCurrent()) return nullptr;
    return &Runtime::Current().GetService<AnimationSystem>();
}

AnimationSystem* AnimationSystem::Find() {
    if (!Runtime::HasCurrent()) return nullptr;
    return Runtime::Current().FindService<AnimationSystem>();
}

template <class T>
void AnimationSystem::Erase(std::vector<T*>& list, T* item) {
    // Cleared, not erased: the pass may be walking the list right now.
    for (auto& e : list)
        if (e == item) e = nullptr;
}

void AnimationSystem::Add(Animator* a) {
    if (std::find(animators_.begin(), animators_.end(), a) == animators_.end())
        animators_.push_back(a);
}
void AnimationSystem::Remove(Animator* a) {
    Erase(animators_, a);
}
void AnimationSystem::Add(LegacyAnimation* a) {
    if (std::find(legacy_.begin(), legacy_.end(), a) == legacy_.end()) legacy_.push_back(a);
}
void AnimationSystem::Remove(LegacyAnimation* a) {
    Erase(legacy_, a);
}
void AnimationSystem::Add(SpringBone* s) {
    if (std::find(springs_.begin(), springs_.end(), s) == springs_.end()) springs_.push_back(s);
}
void AnimationSystem::Remove(SpringBone* s) {
    Erase(springs_, s);
}

void AnimationSystem::Run() {
    const float scaled = Time::deltaTime(), real = Time::unscaledDeltaTime();
    // Walked by index, with the size read again each turn: an event handler run by Evaluate may
    // enable another animator, and the push_back can reallocate the list. One added this way is
    // evaluated in the same pass.
    for (size_t i = 0; i < animators_.size(); ++i) {
        Animator* a = animators_[i];
        if (!a || !a->isActiveAndEnabled()) continue;
        a->Evaluate(a->updateMode() == AnimatorUpdateMode::UnscaledTime ? real : scaled);
    }
    for (size_t i = 0; i < legacy_.size(); ++i) {
        LegacyAnimation* a = legacy_[i];
        if (!a || !a->isActiveAndEnabled()) continue;
        a->Evaluate(scaled);
    }
    // Springs come last, so they work on bones already posed this frame.
    for (size_t i = 0; i < springs_.size(); ++i) {
        SpringBone* s = springs_[i];
        if (!s || !s->isActiveAndEnabled()) continue;
        s->Evaluate(scaled);
    }
    std::erase(animators_, nullptr);
    std::erase(legacy_, nullptr);
    std::erase(springs_, nullptr);
}

}  // namespace engine
