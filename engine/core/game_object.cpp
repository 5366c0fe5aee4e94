/*
 * Implements the object tree: activation, path lookup, reparenting, adding components, queued
 * destruction and copying. A parent owns its children through unique_ptr and a scene owns its
 * roots, so moving an object moves that pointer between lists while parent_ and scene_ are kept in
 * step. Lifecycle calls run only in a loaded scene and only when the active-in-hierarchy state
 * calls for them. Copying goes in order: clone a detached tree, place it, then wake it.
 */
#include "engine/core/game_object.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"

namespace engine {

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

// An object under an inactive parent only records its flag, since its state in the hierarchy stays
// inactive either way. The same holds for detached trees and scenes not yet loaded.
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

// Consumes one path segment per level: "Arm/Hand" looks for "Arm" among the children, then "Hand"
// among Arm's. The first match in child order wins and there is no backtracking to a second "Arm".
// An empty path returns this object, and children queued for destruction are skipped.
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

// Siblings already queued for destruction still count toward the index.
int GameObject::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // The walk starts at newParent itself, so parenting an object to itself is refused too. A
    // cycle would make every walk up parent_ endless.
    for (GameObject* p = newParent; p; p = p->parent_)
        if (p == this) {
            Log::Error("Cannot parent '{}' under its own descendant '{}'", name_, newParent->name_);
            return;
        }
    // World pose and active state must be read before relinking, because both are derived from the
    // current parent chain.
    const Vec3 pos = transform_.position();
    const Quat rot = transform_.rotation();
    const Vec3 scale = transform_.lossyScale();
    const bool wasActive = activeInHierarchy();

    auto& from = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is taken out before the erase; erasing the slot while it still held the pointer
    // would delete this object.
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
        // Local scale is world scale divided by the new parent's: world 2 under a parent of 4
        // gives 0.5. The lower bound keeps a parent scale of zero from dividing by zero.
        const Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3(1);
        transform_.SetLocalScale(scale / glm::max(ps, Vec3(1e-6f)));
    }
    const bool nowActive = activeInHierarchy();
    // Moving between two active parents, or two inactive ones, triggers no lifecycle call.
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
    // typeid of the dereferenced pointer gives the dynamic type, so the order is looked up for the
    // concrete component class.
    raw->order_ = Runtime::ExecutionOrderOf(typeid(*raw));
    components_.push_back(std::move(c));
    // Otherwise the component stays asleep, which is what lets CloneNode add components to a
    // detached copy without running Awake.
    if (scene_ && scene_->loaded_ && activeInHierarchy()) Lifecycle::WakeComponents({raw});
    return raw;
}

// The flag hides the target from Find or GetComponent at once, although it still exists, and keeps
// a second call from queueing it again. The queue holds a handle rather than a pointer.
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
    // The deadline is absolute on the time clock: at 10 with a delay of 2.5 it is 12.5. The queued
    // flag is not set yet, so lookups still find the target meanwhile.
    I.delayedDestroy.push_back({target->GetHandle(), I.time + delaySeconds});
}

// ---- copies (Instantiate) ----

std::unique_ptr<GameObject> Lifecycle::CloneNode(
    const GameObject& src, RemapRefContext& ctx,
    std::vector<std::pair<Component*, Component*>>& comps) {
    // First pass of a copy: builds objects and blank components, recording each source and its
    // counterpart in ctx.map. Component data waits for Clone.
    auto copy = std::make_unique<GameObject>(src.name());
    copy->activeSelf_ = src.activeSelf_;
    copy->layer_ = src.layer_;
    copy->transform_.SetLocalPosition(src.transform_.localPosition());
    copy->transform_.SetLocalRotation(src.transform_.localRotation());
    copy->transform_.SetLocalScale(src.transform_.localScale());
    ctx.map[&src] = copy.get();
    for (auto& c : src.components_) {
        if (c->destroyQueued_) continue;
        const Component& component = *c;
        const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(component)));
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

// Second pass: data is loaded only once the map covers the whole tree, so a component can refer to
// an object copied after it. Load errors are logged and the copy continues.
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
            // The tree is still owned by the parameter here, so returning frees the whole copy.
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
    // The pose is set before waking so that Awake and OnEnable already see the final position.
    copy->transform().SetPositionAndRotation(position, rotation);
    Lifecycle::WakeTree(copy);
    return copy;
}

}  // namespace engine
