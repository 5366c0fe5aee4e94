// Lifecycle transitions of components and objects, and the GameObject / Component
// operations that trigger them.

#include <algorithm>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime_impl.h"

namespace engine {

void Lifecycle::ReportException(Component* c, const char* what, const char* message) {
    if (c && c->owner_) {
        Log::Error("Exception in {}.{} on '{}': {}", c->TypeName(), what, c->owner_->name(),
                   message);
    } else {
        Log::Error("Exception in {}: {}", what, message);
    }
}

void Lifecycle::AddToLists(Component* c) {
    if (c->listed_) return;
    c->listed_ = true;
    auto& I = RT();
    if (c->wantsUpdate_) I.updates[c->order_].push_back(c);
    if (c->wantsLateUpdate_) I.lateUpdates[c->order_].push_back(c);
    if (c->wantsFixedUpdate_) I.fixedUpdates[c->order_].push_back(c);
}

void Lifecycle::Enable(Component* c) {
    if (c->activeAndEnabled_ || c->dead_) return;
    c->activeAndEnabled_ = true;
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    if (!c->started_ && !c->startQueued_ && c->activeAndEnabled_) {
        c->startQueued_ = true;
        RT().startQueue.push_back(c);
    }
}

void Lifecycle::Disable(Component* c) {
    if (!c->activeAndEnabled_) return;
    c->activeAndEnabled_ = false;
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
}

void Lifecycle::WakeComponents(std::vector<Component*> comps) {
    std::stable_sort(comps.begin(), comps.end(),
                     [](Component* a, Component* b) { return a->order_ < b->order_; });
    for (Component* c : comps) {
        if (c->awoken_ || c->dead_) continue;
        // An earlier Awake may have deactivated this object again.
        if (!c->owner_->activeInHierarchy()) continue;
        c->awoken_ = true;
        AddToLists(c);
        Guard(c, "Awake", [&] { c->Awake(); });
        if (c->enabled_ && !c->dead_ && c->owner_->activeInHierarchy()) Enable(c);
    }
}

void Lifecycle::Collect(GameObject* o, std::vector<Component*>& out, bool sleepingOnly) {
    if (!o->activeSelf()) return;
    for (int i = 0; i < o->componentCount(); ++i) {
        Component* c = o->GetComponentAt(i);
        if (!sleepingOnly || !c->awoken_ || (c->enabled_ && !c->activeAndEnabled_))
            out.push_back(c);
    }
    for (int i = 0; i < o->childCount(); ++i) Collect(o->GetChild(i), out, sleepingOnly);
}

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
    StopRoutinesOf(c);
    StopTimersOf(c);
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
    for (Component* c : comps) Kill(c);
}

void Lifecycle::SetSceneRecursive(GameObject* o, Scene* s) {
    o->scene_ = s;
    for (auto& ch : o->children_) SetSceneRecursive(ch.get(), s);
}

void Lifecycle::StopTimersOf(Component* c) {
    for (auto& t : RT().timers)
        if (t.owner == c) t.dead = true;
}

// ---------------- Component ----------------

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
    auto& t = RT().timers.back();
    t.repeat = true;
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

// ---------------- GameObject ----------------

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children first, then components, so nothing outlives what it hangs from.
    children_.clear();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    const bool parentActive = !parent_ || parent_->activeInHierarchy();
    activeSelf_ = active;
    if (!parentActive || !scene_ || !scene_->loaded_) return;
    if (active)
        Lifecycle::Activate(this);
    else
        Lifecycle::Deactivate(this);
}

GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part && !ch->destroyQueued_) {
                next = ch.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::CreateChild(std::string name) {
    auto child = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = child.get();
    raw->parent_ = this;
    raw->scene_ = scene_;
    children_.push_back(std::move(child));
    raw->transform_.MarkDirty();
    return raw;
}

int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            Log::Error("Cannot parent '{}' under its own descendant '{}'", name_, newParent->name_);
            return;
        }
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    const Vec3 scale = transform_.lossyScale();
    const bool wasActive = activeInHierarchy();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    Scene* targetScene = newParent ? newParent->scene_ : scene_;
    parent_ = newParent;
    if (newParent)
        newParent->children_.push_back(std::move(self));
    else
        targetScene->roots_.push_back(std::move(self));
    Lifecycle::SetSceneRecursive(this, targetScene);
    transform_.MarkDirty();

    if (worldPositionStays) {
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
        const Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3(1);
        transform_.SetLocalScale(scale / glm::max(ps, Vec3(1e-6f)));
    }
    const bool nowActive = activeInHierarchy();
    if (scene_ && scene_->loaded_ && wasActive != nowActive) {
        if (nowActive)
            Lifecycle::Activate(this);
        else
            Lifecycle::Deactivate(this);
    }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    raw->order_ = Runtime::ExecutionOrderOf(typeid(*raw));
    components_.push_back(std::move(c));
    if (scene_ && scene_->loaded_ && activeInHierarchy()) Lifecycle::WakeComponents({raw});
    return raw;
}

// ---------------- Destroy / Instantiate ----------------

void Destroy(Object* target) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target)) {
        if (go->destroyQueued_) return;
        go->destroyQueued_ = true;
    } else if (auto* c = dynamic_cast<Component*>(target)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
    }
    RT().destroyQueue.push_back(target->GetHandle());
}

void Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (delaySeconds <= 0) return Destroy(target);
    auto& I = RT();
    I.delayedDestroy.push_back({target->GetHandle(), I.time + delaySeconds});
}

std::unique_ptr<GameObject> Lifecycle::CloneNode(
    const GameObject& src, RemapRefContext& ctx,
    std::vector<std::pair<Component*, Component*>>& comps) {
    auto copy = std::make_unique<GameObject>(src.name());
    copy->activeSelf_ = src.activeSelf_;
    copy->layer_ = src.layer_;
    copy->transform_.SetLocalPosition(src.transform_.localPosition());
    copy->transform_.SetLocalRotation(src.transform_.localRotation());
    copy->transform_.SetLocalScale(src.transform_.localScale());
    ctx.map[&src] = copy.get();
    for (auto& c : src.components_) {
        if (c->destroyQueued_) continue;
        const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*c)));
        if (!info) {
            Log::Error("Cannot copy component {} on '{}': its type is not registered",
                       c->TypeName(), src.name());
            continue;
        }
        Component* nc = copy->AddComponent(info->create());
        ctx.map[c.get()] = nc;
        comps.push_back({c.get(), nc});
    }
    for (auto& ch : src.children_) {
        if (ch->destroyQueued_) continue;
        auto child = CloneNode(*ch, ctx, comps);
        child->parent_ = copy.get();
        copy->children_.push_back(std::move(child));
    }
    return copy;
}

std::unique_ptr<GameObject> Lifecycle::Clone(const GameObject& original) {
    RemapRefContext ctx;
    std::vector<std::pair<Component*, Component*>> comps;
    auto copy = CloneNode(original, ctx, comps);
    RefContext::Scope scope(&ctx);
    for (auto& [from, to] : comps) {
        Json j = SaveComponent(*from);
        for (auto& e : LoadComponent(*to, j))
            Log::Error("Copying {} on '{}': {}", from->TypeName(), original.name(), e);
    }
    return copy;
}

GameObject* Lifecycle::Place(std::unique_ptr<GameObject> tree, GameObject* parent) {
    GameObject* raw = tree.get();
    if (parent) {
        raw->parent_ = parent;
        SetSceneRecursive(raw, parent->scene_);
        parent->children_.push_back(std::move(tree));
    } else {
        Scene* s = SceneManager::GetActiveScene();
        if (!s) {
            Log::Error("Instantiate of '{}' with no loaded scene", raw->name());
            return nullptr;
        }
        SetSceneRecursive(raw, s);
        s->roots_.push_back(std::move(tree));
    }
    raw->transform_.MarkDirty();
    return raw;
}

GameObject* Instantiate(const GameObject& original, GameObject* parent) {
    GameObject* copy = Lifecycle::Place(Lifecycle::Clone(original), parent);
    if (copy) Lifecycle::WakeTree(copy);
    return copy;
}

GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        GameObject* parent) {
    GameObject* copy = Lifecycle::Place(Lifecycle::Clone(original), parent);
    if (!copy) return nullptr;
    copy->transform().SetPositionAndRotation(position, rotation);
    Lifecycle::WakeTree(copy);
    return copy;
}

}  // namespace engine
