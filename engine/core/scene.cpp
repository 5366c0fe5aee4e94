/*
 * Turns scene names into scenes and moves them in and out of the running world. LoadScene fills a
 * scene at once from a registered builder or a source, but only queues it; ProcessSceneChanges
 * later carries out the marked unloads, then the queued loads, waking objects and raising the
 * notifications. Loaded scenes, the queue and the active scene belong to the current runtime,
 * while builders and sources sit in one process-wide store.
 */
#include "engine/core/scene.h"

#include <algorithm>
#include <map>

#include "engine/core/internal/lifecycle.h"
#include "engine/core/internal/runtime_impl.h"
#include "engine/core/log.h"

namespace engine {

namespace {
struct Sources {
    std::map<std::string, SceneBuilder, std::less<>> builders;
    std::vector<SceneSource> sources;
};
// A function-local static is built on first use, so registration works even from another file's
// static initialisers. It belongs to no runtime: entries stay until ClearSources.
Sources& Src() {
    static Sources s;
    return s;
}
}  // namespace

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

GameObject* Scene::CreateObject(std::string name) {
    auto o = std::make_unique<GameObject>(std::move(name));
    GameObject* raw = o.get();
    raw->scene_ = this;
    roots_.push_back(std::move(o));
    return raw;
}

// The tree is attached first and woken last, so code run by waking already sees its scene.
// MarkDirty is needed because a world matrix cached under an earlier parent no longer holds. A
// scene not yet loaded wakes its trees in ProcessSceneChanges instead.
GameObject* Scene::AddRoot(std::unique_ptr<GameObject> root) {
    GameObject* raw = root.get();
    Lifecycle::SetSceneRecursive(raw, this);
    raw->parent_ = nullptr;
    roots_.push_back(std::move(root));
    raw->transform().MarkDirty();
    if (loaded_) Lifecycle::WakeTree(raw);
    return raw;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_)
        if (!r->destroyQueued_) out.push_back(r.get());
    return out;
}

// For "Level/Room_3" a root named "Level" is asked for "Room_3". When roots share a name, the next
// one is tried if the first lacks the rest of the path.
GameObject* Scene::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || r->destroyQueued_) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* f = r->Find(path.substr(slash + 1))) return f;
    }
    return nullptr;
}

// ---------------- SceneManager ----------------

void SceneManager::RegisterScene(std::string name, SceneBuilder builder) {
    Src().builders[std::move(name)] = std::move(builder);
}
void SceneManager::AddSource(SceneSource source) {
    Src().sources.push_back(std::move(source));
}
void SceneManager::ClearSources() {
    Src().builders.clear();
    Src().sources.clear();
}

bool SceneManager::Exists(std::string_view name) {
    if (Src().builders.find(name) != Src().builders.end()) return true;
    for (auto& s : Src().sources)
        if (s.exists && s.exists(name)) return true;
    return false;
}

SceneLoadResult SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    SceneLoadResult result;
    auto scene = std::make_unique<Scene>(std::string(name));
    bool built = false;
    bool found = false;
    if (auto it = Src().builders.find(name); it != Src().builders.end()) {
        // A registered builder settles the name: if it fails, the sources are not asked.
        found = true;
        built = it->second(*scene, result.error);
    } else {
        for (auto& s : Src().sources) {
            if (!s.exists || !s.exists(name)) continue;
            found = true;
            built = s.build(name, *scene, result.error);
            break;
        }
    }
    if (!found) result.error = fmt::format("Scene '{}' was not found", name);
    if (!built) {
        if (result.error.empty()) result.error = fmt::format("Scene '{}' could not be built", name);
        Log::Error("{}", result.error);
        // Whatever the failed build created is released without waking.
        return result;
    }
    // The caller gets a plain pointer while the queue owns the scene. Until activation isLoaded()
    // is false, so UnloadSceneAsync and SetActiveScene ignore it.
    result.scene = scene.get();
    RT().pendingLoads.emplace_back(std::move(scene), mode);
    return result;
}

void SceneManager::UnloadSceneAsync(Scene* scene) {
    if (!scene || !scene->loaded_) return;
    scene->unloadQueued_ = true;
}

int SceneManager::sceneCount() {
    return static_cast<int>(RT().scenes.size());
}

Scene* SceneManager::GetSceneAt(int index) {
    auto& s = RT().scenes;
    if (index < 0 || index >= static_cast<int>(s.size())) return nullptr;
    return s[index].get();
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : RT().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::GetActiveScene() {
    return RT().active;
}

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || !scene->loaded_) return false;
    RT().active = scene;
    return true;
}

Scene* SceneManager::CreateScene(std::string name) {
    auto& I = RT();
    auto s = std::make_unique<Scene>(std::move(name));
    s->loaded_ = true;
    Scene* raw = s.get();
    I.scenes.push_back(std::move(s));
    if (!I.active) I.active = raw;
    return raw;
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
    return RT().sceneLoaded;
}
Event<Scene*>& SceneManager::sceneUnloaded() {
    return RT().sceneUnloaded;
}

void Runtime::Impl::DestroyScene(Scene& s) {
    for (auto& r : s.roots_) Lifecycle::KillTree(r.get());
    s.loaded_ = false;
}

void Runtime::Impl::ProcessSceneChanges() {
    // Unloads first, so a switch never has both scenes' objects awake at once.
    for (size_t i = 0; i < scenes.size();) {
        if (!scenes[i]->unloadQueued_) {
            ++i;
            continue;
        }
        // Taken out of the list before anything is destroyed, so a callback that looks scenes up
        // no longer finds it. The local pointer keeps it alive for sceneUnloaded handlers, and i
        // stays put because the next scene slid into its place.
        std::unique_ptr<Scene> s = std::move(scenes[i]);
        scenes.erase(scenes.begin() + static_cast<long>(i));
        DestroyScene(*s);
        if (active == s.get()) active = scenes.empty() ? nullptr : scenes.front().get();
        sceneUnloaded.Invoke(s.get());
        // Freed with the other destroyed objects at the end of this frame's work.
        for (auto& r : s->roots_) objectGraveyard.push_back(std::move(r));
        s->roots_.clear();
        ProcessDestroys();
    }
    while (!pendingLoads.empty()) {
        // Popped before waking, since Awake or a sceneLoaded handler may call LoadScene and append
        // to this queue; the loop then handles that load in the same pass.
        auto [scene, mode] = std::move(pendingLoads.front());
        pendingLoads.erase(pendingLoads.begin());
        // Single clears whatever is loaded at that moment, even a scene activated earlier in this
        // pass: with A (Additive) then B (Single) queued, A wakes, is destroyed, and B remains.
        if (mode == LoadSceneMode::Single) {
            for (auto& s : scenes) DestroyScene(*s);
            for (auto& s : scenes)
                for (auto& r : s->roots_) objectGraveyard.push_back(std::move(r));
            scenes.clear();
            active = nullptr;
            ProcessDestroys();
        }
        Scene* raw = scene.get();
        // Set before waking, so an AddRoot call made from Awake wakes its tree itself; the list
        // gathered below does not hold that tree.
        raw->loaded_ = true;
        scenes.push_back(std::move(scene));
        if (!active || mode == LoadSceneMode::Single) active = raw;
        // Every creation step of the scene runs before any of its first-frame steps.
        std::vector<Component*> comps;
        struct Walk {
            static void Go(GameObject* o, std::vector<Component*>& out) {
                // An inactive object hides its whole subtree, so active children under it are not
                // woken here either.
                if (!o->activeSelf()) return;
                for (int i = 0; i < o->componentCount(); ++i) out.push_back(o->GetComponentAt(i));
                for (int i = 0; i < o->childCount(); ++i) Go(o->GetChild(i), out);
            }
        };
        for (GameObject* r : raw->GetRootGameObjects()) Walk::Go(r, comps);
        Lifecycle::WakeComponents(std::move(comps));
        sceneLoaded.Invoke(raw, mode);
    }
}

}  // namespace engine
