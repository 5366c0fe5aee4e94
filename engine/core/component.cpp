/*
 * Connects a component to its object, the lifecycle and the timers. The runtime keeps the timers
 * of all components in one list, each marked with its owner; they are added and flagged dead here,
 * but not fired. SetEnabled records the flag and tells Lifecycle only when the change takes effect
 * now.
 */
#include "engine/core/component.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/reflect.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
const std::string& Component::name() const {
    return owner_->name();
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object or before Awake only the flag changes, and no callback runs.
    if (!awoken_ || dead_ || !owner_ || !owner_->activeInHierarchy()) return;
    if (on)
        Lifecycle::Enable(this);
    else
        Lifecycle::Disable(this);
}

std::string Component::TypeName() const {
    if (const TypeInfo* t = TypeRegistry::Find(std::type_index(typeid(*this)))) return t->name;
    return typeid(*this).name();
}

int Component::Invoke(std::function<void()> fn, float delay) {
    auto& I = RT();
    Timer t;
    t.id = I.nextTimerId++;
    t.owner = this;
    t.fn = std::move(fn);
    t.next = I.time + std::max(0.0f, delay);
    I.timers.push_back(std::move(t));
    return I.timers.back().id;
}

int Component::InvokeRepeating(std::function<void()> fn, float delay, float interval) {
    int id = Invoke(std::move(fn), delay);
    // Invoke has just appended the timer, so it is the last one.
    auto& t = RT().timers.back();
    t.repeat = true;
    // The floor keeps an interval of 0 from repeating without time moving on.
    t.interval = std::max(interval, 1e-4f);
    return id;
}

void Component::CancelInvoke(int id) {
    for (auto& t : RT().timers)
        if (t.id == id && t.owner == this) t.dead = true;
}

void Component::CancelInvoke() {
    Lifecycle::StopTimersOf(this);
}

bool Component::IsInvoking() const {
    for (auto& t : RT().timers)
        if (t.owner == this && !t.dead) return true;
    return false;
}

}  // namespace engine
