#pragma once
// Scenes and the scene manager. A scene owns its root objects. Scenes are loaded
// additively by name from a scene source (scenes built in code, registered by
// name, or the content files); activation and the scene-loaded notification
// happen at the start of the next frame. Unloading is asynchronous too: the
// scene's objects are destroyed at the start of a later frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/enum_names.h"
#include "engine/core/event.h"

namespace engine {

class GameObject;

class Scene {
  public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Creates a root object. Objects created in a loaded scene wake at once.
    GameObject* CreateObject(std::string name);
    // Adopts a detached tree as a root object.
    GameObject* AddRoot(std::unique_ptr<GameObject> root);
    std::vector<GameObject*> GetRootGameObjects() const;
    // Finds an object by a '/'-separated path from the scene root ("Level/Room_3").
    GameObject* Find(std::string_view path) const;

  private:
    friend class GameObject;
    friend class SceneManager;
    friend class Lifecycle;
    friend class Runtime;
    std::string name_;
    bool loaded_ = false;
    bool unloadQueued_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

enum class LoadSceneMode { Single, Additive };
constexpr auto EnumNamesOf(LoadSceneMode) {
    using enum LoadSceneMode;
    return EnumNames<LoadSceneMode>("LoadSceneMode", {{Single, "Single"}, {Additive, "Additive"}});
}

// Fills a new scene with its objects; returns false with a message on failure.
using SceneBuilder = std::function<bool(Scene& scene, std::string& error)>;
// A place scenes come from (the content folder): whether it has a scene of a name,
// and how to fill a new scene with it.
struct SceneSource {
    std::function<bool(std::string_view name)> exists;
    std::function<bool(std::string_view name, Scene& scene, std::string& error)> build;
};

struct SceneLoadResult {
    Scene* scene = nullptr;  // nullptr on failure
    std::string error;
    explicit operator bool() const { return scene != nullptr; }
};

class SceneManager {
  public:
    // Builds the scene now (so a missing or malformed scene is reported here, with an
    // error log line) and activates it at the start of the next frame.
    static SceneLoadResult LoadScene(std::string_view name,
                                     LoadSceneMode mode = LoadSceneMode::Additive);
    static void UnloadSceneAsync(Scene* scene);
    // A scene of this name can be loaded (built in code or found in the content).
    static bool Exists(std::string_view name);

    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    // Creates an empty loaded scene at once (tests and tools).
    static Scene* CreateScene(std::string name);

    // Raised when a loaded scene has been activated (after its Awake / OnEnable).
    static Event<Scene*, LoadSceneMode>& sceneLoaded();
    static Event<Scene*>& sceneUnloaded();

    // Scenes built in code are found first, then each source in the order added.
    static void RegisterScene(std::string name, SceneBuilder builder);
    static void AddSource(SceneSource source);
    static void ClearSources();
};

}  // namespace engine
