#pragma once
// The templates (prefabs) of one runtime. A template is a detached object tree
// read once from content/templates/NAME.json (one object in the scene file's
// object format, see engine/serial/scene_file.h) and kept, asleep, until the
// runtime ends. Copies are made with engine::Instantiate or Instantiate below;
// a component holds a template as a Ref<GameObject> written {"template": "NAME"}.
//
// The library also remembers which scene objects are instances of which template
// (those made from scene files and by Instantiate below), so that saving a scene
// writes them back as instances with overrides rather than as full copies.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

class TemplateLibrary : public Runtime::Service {
  public:
    // The library of the current runtime (created on first use).
    static TemplateLibrary& Current();

    // The root of the template `name`, loaded on first use; the library owns it,
    // and callers must not change or destroy it. nullptr when the file is missing
    // or malformed: `error` (when given) gets one message naming the file, the
    // object and the field, which is also logged as an error. A failed load leaves
    // nothing behind, so a later call tries the file again.
    GameObject* Load(std::string_view name, std::string* error = nullptr);

    // Adds a template built in code (tools and tests); the tree must be detached
    // (not in a scene). Returns nullptr (and logs) when the name is taken.
    GameObject* Add(std::string name, std::unique_ptr<GameObject> root);
    bool IsLoaded(std::string_view name) const;
    // The name of the template whose root is `root`, or "" when it is none.
    std::string NameOf(const GameObject* root) const;
    // The template root a template object belongs to (itself for a root), or
    // nullptr when `object` is not part of a template.
    GameObject* RootOf(const GameObject* object) const;

    // A copy of the template under `parent` (nullptr: the root of the active
    // scene), awake as engine::Instantiate leaves it, and recorded as an instance.
    // nullptr (logged) when the template cannot be loaded.
    GameObject* Instantiate(std::string_view name, GameObject* parent = nullptr);
    // Records that `object` is a copy of the template `name` ("" forgets it).
    void MarkInstance(const GameObject& object, std::string_view name);
    // The template `object` is a recorded instance of, or "".
    std::string InstanceOf(const GameObject& object) const;

  private:
    friend class SerialLoader;
    struct Entry {
        std::unique_ptr<GameObject> root;
        bool complete = false;  // false while its own fields are still loading
    };
    struct InstanceRecord {
        uint32_t generation = 0;
        std::string name;
    };
    // A template whose fields have all loaded (for copying into a scene).
    GameObject* LoadComplete(std::string_view name, std::string& error);
    // Any loaded or loading template (for references, which only need its objects).
    GameObject* LoadForRef(std::string_view name, std::string& error);
    GameObject* LoadFile(std::string_view name, std::string& error);
    void Drop(const std::string& name);

    std::map<std::string, Entry, std::less<>> entries_;
    std::unordered_map<const GameObject*, std::string> rootNames_;
    std::unordered_map<uint32_t, InstanceRecord> instances_;  // by handle index
    std::unordered_set<std::string> building_;  // templates in their first loading pass
};

}  // namespace engine
