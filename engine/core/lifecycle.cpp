// Lifecycle transitions of components and object trees (Awake, OnEnable,
// OnDisable, OnDestroy and the lists the Runtime runs), shared by GameObject,
// Component, Scene and the Runtime.

#include <algorithm>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/log.h"

namespace engine {

// Accepts a null component or one without an owner; the message then leaves out the type and
// object names.
void Lifecycle::ReportException(Component* c, const char* what, const char* message) {
    if (c && c->owner_) {
        Log::Error("Exception in {}.{} on '{}': {}", c->TypeName(), what, c->owner_->name(),
                   message);
    } else {
        Log::Error("Exception in {}: {}", what, message);
    }
}

// Idempotent through listed_, so a component enters each list it wants once, under the order_ it
// has at this moment. Disable leaves the entries in place.
void Lifecycle::AddToLists(Component* c) {
    if (c->listed_) return;
    c->listed_ = true;
    auto& I = RT();
    if (c->wantsUpdate_) I.updates[c->order_].push_back(c);
    if (c->wantsLateUpdate_) I.lateUpdates[c->order_].push_back(c);
    if (c->wantsFixedUpdate_) I.fixedUpdates[c->order_].push_back(c);
}

// The caller must have checked enabled_ and the hierarchy; this tests neither. The flag is set
// before OnEnable, so a nested call returns at once.
void Lifecycle::Enable(Component* c) {
    if (c->activeAndEnabled_ || c->dead_) return;
    c->activeAndEnabled_ = true;
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    // OnEnable may have disabled the component again, hence the second look at activeAndEnabled_.
    // startQueued_ keeps repeated enabling from queueing it twice.
    if (!c->started_ && !c->startQueued_ && c->activeAndEnabled_) {
        c->startQueued_ = true;
        RT().startQueue.push_back(c);
    }
}

void Lifecycle::Disable(Component* c) {
    if (!c->activeAndEnabled_) return;
    // Cleared before the callback, so a Disable nested in OnDisable does nothing.
    c->activeAndEnabled_ = false;
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
}

void Lifecycle::WakeComponents(std::vector<Component*> comps) {
    // Stable, so equal orders keep tree order: orders 0, -5, 0 run as the -5, then the two zeros
    // as collected.
    std::stable_sort(comps.begin(), comps.end(),
                     [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : comps) {
        if (c->awoken_ || c->dead_) continue;
        // An earlier Awake may have deactivated this object again.
        if (!c->owner_->activeInHierarchy()) continue;
        // Set before Awake runs, so a tree woken from inside that callback does not wake this
        // component a second time.
        c->awoken_ = true;
        AddToLists(c);
        Guard(c, "Awake", [&] { c->Awake(); });
        // Awake may have disabled, killed or deactivated it. Otherwise OnEnable follows directly,
        // before the next component's Awake.
        if (c->enabled_ && !c->dead_ && c->owner_->activeInHierarchy()) Enable(c);
    }
}

// Parents come before children, and an inactive object hides its whole subtree. With sleepingOnly,
// components that are awake and already running, or awake but switched off, are left out.
void Lifecycle::Collect(GameObject* o, std::vector<Component*>& out, bool sleepingOnly) {
    if (!o->activeSelf()) return;
    for (int i = 0; i < o->componentCount(); ++i) {
        Component* c = o->GetComponentAt(i);
        if (!sleepingOnly || !c->awoken_ || (c->enabled_ && !c->activeAndEnabled_))
            out.push_back(c);
    }
    for (int i = 0; i < o->childCount(); ++i) Collect(o->GetChild(i), out, sleepingOnly);
}

// Without a loaded scene, or under an inactive parent, nothing wakes; the components stay as they
// are until a later call.
void Lifecycle::WakeTree(GameObject* root) {
    if (!root->scene_ || !root->scene_->loaded_ || !root->activeInHierarchy()) return;
    std::vector<Component*> comps;
    Collect(root, comps, true);
    std::vector<Component*> sleeping, awake;
    for (Component* c : comps) (c->awoken_ ? awake : sleeping).push_back(c);
    // Already-awake components re-enable in tree order; new ones wake by execution order.
    for (Component* c : awake)
        if (c->enabled_ && c->owner_->activeInHierarchy()) Enable(c);
    WakeComponents(std::move(sleeping));
}

void Lifecycle::Activate(GameObject* root) {
    WakeTree(root);
}

void Lifecycle::Deactivate(GameObject* root) {
    std::vector<Component*> comps;
    // Collect everything below, active or not in self: it is all inactive now.
    struct Walk {
        static void Go(GameObject* o, std::vector<Component*>& out) {
            for (int i = 0; i < o->componentCount(); ++i) out.push_back(o->GetComponentAt(i));
            for (int i = 0; i < o->childCount(); ++i) Go(o->GetChild(i), out);
        }
    };
    // The list is complete before the first callback, so an OnDisable that changes the tree cannot
    // upset the walk. Routines stop even on components that were not enabled; timers are left
    // alone, unlike in Kill.
    Walk::Go(root, comps);
    for (Component* c : comps) {
        if (c->activeAndEnabled_) Disable(c);
        StopRoutinesOf(c);
    }
}

void Lifecycle::Kill(Component* c) {
    if (c->dead_) return;
    c->destroyQueued_ = true;
    if (c->activeAndEnabled_) Disable(c);
    StopRoutinesOf(c);
    StopTimersOf(c);
    // Only components that woke get OnDestroy, as with any engine of this kind.
    if (c->awoken_) Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
    // Stopped a second time because OnDisable or OnDestroy may have started new ones.
    StopRoutinesOf(c);
    StopTimersOf(c);
    // From here on Enable and WakeComponents refuse the component. It is not freed or unlisted
    // here; listsDirty records that the lists may hold a dead entry.
    c->dead_ = true;
    RT().listsDirty = true;
}

void Lifecycle::KillTree(GameObject* root) {
    root->destroyQueued_ = true;
    // Disable everything first, then destroy: an OnDestroy may still read its siblings.
    std::vector<Component*> comps;
    struct Walk {
        static void Go(GameObject* o, std::vector<Component*>& out) {
            o->destroyQueued_ = true;
            for (int i = 0; i < o->componentCount(); ++i) out.push_back(o->GetComponentAt(i));
            for (int i = 0; i < o->childCount(); ++i) Go(o->GetChild(i), out);
        }
    };
    Walk::Go(root, comps);
    for (Component* c : comps)
        if (c->activeAndEnabled_) Disable(c);
    // Kill calls Disable again for any component that a callback re-enabled after the pass above.
    // Parents get OnDestroy before their children.
    for (Component* c : comps) Kill(c);
}

void Lifecycle::SetSceneRecursive(GameObject* o, Scene* s) {
    o->scene_ = s;
    for (auto& ch : o->children_) SetSceneRecursive(ch.get(), s);
}

void Lifecycle::StopTimersOf(Component* c) {
    // Marks rather than erases, so a loop over the timers stays valid if a callback inside it ends
    // up here.
    for (auto& t : RT().timers)
        if (t.owner == c) t.dead = true;
}

}  // namespace engine
