#pragma once
// A scene object: a name, an active flag, a layer, a transform, the components
// it owns and the child objects it owns. Create objects through a Scene (or as
// a detached template tree); destroy them with Destroy(), which takes effect at
// the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/component_cast.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Object {
  public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Activating runs pending Awake / OnEnable down the tree; deactivating runs
    // OnDisable and stops the components' routines.
    void SetActive(bool active);

    int layer() const { return layer_; }  // [Range: 0..31]
    void SetLayer(int layer) { layer_ = layer; }

    // The loaded scene this object lives in; nullptr for a detached (template) tree.
    Scene* scene() const { return scene_; }
    GameObject* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    GameObject* GetChild(int i) const { return children_[i].get(); }
    // Finds a descendant by a '/'-separated path of names.
    GameObject* Find(std::string_view path) const;
    // Creates a child object (inactive parents keep it inactive in the hierarchy).
    GameObject* CreateChild(std::string name);
    // Moves this object under `newParent` (nullptr: scene root). With
    // `worldPositionStays` the world pose is kept, else the local pose.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;

    // ---- components ----
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Component* AddComponent(std::unique_ptr<Component> c);
    int componentCount() const { return static_cast<int>(components_.size()); }
    Component* GetComponentAt(int i) const { return components_[i].get(); }

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = ComponentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
        return out;
    }
    // The same into `out` (cleared first), which keeps its storage for the next call.
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        out.clear();
        for (auto& c : components_)
            if (!c->destroyQueued_)
                if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
    }
    // Self first, then descendants depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // Self first, then ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }

  private:
    friend class Scene;
    friend class Lifecycle;
    friend void Destroy(Object* target);
    friend class Runtime;
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy()) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }

    std::string name_;
    Transform transform_{this};
    bool activeSelf_ = true;
    bool destroyQueued_ = false;
    int layer_ = 0;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

// Destroys an object (with its children and components) or one component at the
// end of the frame. Safe to call twice, or with nullptr.
void Destroy(Object* target);
void Destroy(Object* target, float delaySeconds);

// Copies `original` (a template or a live object) with its children and
// components. References inside the copy that point into the copied tree point
// to the copy. The copy lives under `parent` (nullptr: the root of the active
// scene) and its Awake / OnEnable run before this returns.
GameObject* Instantiate(const GameObject& original, GameObject* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        GameObject* parent = nullptr);

// First component of type T in the loaded scenes, in scene order then depth first.
template <class T>
T* FindObjectOfType(bool includeInactive = false);

}  // namespace engine

#include "engine/core/scene.h"

namespace engine {
template <class T>
T* FindObjectOfType(bool includeInactive) {
    for (int i = 0; i < SceneManager::sceneCount(); ++i) {
        for (GameObject* root : SceneManager::GetSceneAt(i)->GetRootGameObjects())
            if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (int i = 0; i < SceneManager::sceneCount(); ++i)
        for (GameObject* root : SceneManager::GetSceneAt(i)->GetRootGameObjects())
            for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}
}  // namespace engine
