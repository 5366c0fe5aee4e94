// The per-runtime caches of templates and assets.

#include "engine/core/log.h"
#include "engine/serial/content.h"
#include "engine/serial/internal/serial_internal.h"

namespace engine {

using namespace serial_detail;

// ---------------- TemplateLibrary ----------------

TemplateLibrary& TemplateLibrary::Current() {
    return Runtime::Current().GetService<TemplateLibrary>();
}

// Opens a load session around the whole load, so that a failure also drops the templates and
// assets read along the way. When another load is already running on this thread, the outer
// session decides. The inner loaders just hand the message up, and it is logged here.
GameObject* TemplateLibrary::Load(std::string_view name, std::string* error) {
    SerialLoader::Session session;
    std::string message;
    GameObject* root = LoadComplete(name, message);
    if (!root) {
        Log::Error("{}", message);
        if (error) *error = message;
        return nullptr;
    }
    session.Succeed();
    return root;
}

GameObject* TemplateLibrary::LoadComplete(std::string_view name, std::string& error) {
    if (auto it = entries_.find(name); it != entries_.end()) {
        // An incomplete entry is not returned: its objects exist, but their fields may still hold
        // default values, and an instance copies those values.
        if (it->second.complete) return it->second.root.get();
    }
    if (building_.count(std::string(name))) {
        error = fmt::format("template '{}' contains an instance of itself", name);
        return nullptr;
    }
    if (entries_.count(name)) {
        error = fmt::format(
            "template '{}' is needed whole while its own fields are still loading (a cycle of "
            "references and instances between templates)",
            name);
        return nullptr;
    }
    return LoadFile(name, error);
}

GameObject* TemplateLibrary::LoadForRef(std::string_view name, std::string& error) {
    // A reference needs just the object's address, so a template whose fields are still loading
    // will do. That lets two templates refer to each other: A's fields load B, B's fields name A,
    // and A's listed root is found here.
    if (auto it = entries_.find(name); it != entries_.end()) return it->second.root.get();
    return LoadFile(name, error);
}

GameObject* TemplateLibrary::LoadFile(std::string_view name, std::string& error) {
    const std::string key(name);
    if (!Content::IsValidName(name)) {
        error = fmt::format("'{}' is not a template name", name);
        return nullptr;
    }
    // The template is being read but has no listed root yet. This happens when A holds an instance
    // of B and a field in B refers back to A: A is still creating its objects, so there is no
    // address to give.
    if (building_.count(key)) {
        error = fmt::format(
            "template '{}' is still being built (templates that contain each other's instances "
            "cannot refer to each other)",
            name);
        return nullptr;
    }
    const std::string path = Content::TemplatePath(name);
    if (!FileExists(path)) {
        error = fmt::format("unknown template '{}' (there is no {})", name, path);
        return nullptr;
    }
    // The name stays in building_ through both loading passes. BuildTemplate turns exceptions into
    // an error message and nullptr, so the erase below is reached after a failure too.
    building_.insert(key);
    GameObject* root = SerialLoader::BuildTemplate(*this, key, path, error);
    building_.erase(key);
    return root;
}

GameObject* TemplateLibrary::Add(std::string name, std::unique_ptr<GameObject> root) {
    // The tree must stand alone: RootOf takes any object in a scene as not part of a template, and
    // climbs parents until it meets a listed root.
    if (!root || root->scene() || root->parent()) {
        Log::Error("Template '{}' must be a detached object tree", name);
        return nullptr;
    }
    if (entries_.count(name)) {
        Log::Error("Template '{}' is already in the library", name);
        return nullptr;
    }
    // Taken before the tree moves into the entry; the object itself stays where it is. An entry
    // added here is complete at once and is not recorded with a load session.
    GameObject* raw = root.get();
    rootNames_[raw] = name;
    entries_[std::move(name)] = Entry{std::move(root), true};
    return raw;
}

bool TemplateLibrary::IsLoaded(std::string_view name) const {
    auto it = entries_.find(name);
    return it != entries_.end() && it->second.complete;
}

std::string TemplateLibrary::NameOf(const GameObject* root) const {
    auto it = rootNames_.find(root);
    return it == rootNames_.end() ? std::string() : it->second;
}

GameObject* TemplateLibrary::RootOf(const GameObject* object) const {
    if (!object || object->scene()) return nullptr;
    const GameObject* top = object;
    while (top->parent()) top = top->parent();
    // A detached tree that is not a listed template also gives nullptr. The cast is for the
    // caller's use: the library holds the root as a mutable object.
    return rootNames_.count(top) ? const_cast<GameObject*>(top) : nullptr;
}

GameObject* TemplateLibrary::Instantiate(std::string_view name, GameObject* parent) {
    GameObject* root = Load(name);
    if (!root) return nullptr;
    GameObject* copy = engine::Instantiate(*root, parent);
    if (copy) MarkInstance(*copy, name);
    return copy;
}

void TemplateLibrary::MarkInstance(const GameObject& object, std::string_view name) {
    const Handle h = object.GetHandle();
    if (name.empty()) {
        instances_.erase(h.index);
        return;
    }
    // Records are keyed by handle index and keep the generation. If index 7 was marked at
    // generation 3 and a later object has index 7 at generation 4, InstanceOf sees 3 against 4 and
    // returns an empty name.
    instances_[h.index] = InstanceRecord{h.generation, std::string(name)};
}

std::string TemplateLibrary::InstanceOf(const GameObject& object) const {
    const Handle h = object.GetHandle();
    auto it = instances_.find(h.index);
    return it != instances_.end() && it->second.generation == h.generation ? it->second.name
                                                                           : std::string();
}

void TemplateLibrary::Drop(const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return;
    // Goes first, because the key is read from the entry and erasing the entry destroys the tree.
    rootNames_.erase(it->second.root.get());
    entries_.erase(it);
}

// ---------------- AssetLibrary ----------------

AssetLibrary& AssetLibrary::Current() {
    return Runtime::Current().GetService<AssetLibrary>();
}

Asset* AssetLibrary::Load(std::string_view name, std::string* error) {
    SerialLoader::Session session;
    std::string message;
    Asset* a = LoadNested(name, message);
    if (!a) {
        Log::Error("{}", message);
        if (error) *error = message;
        return nullptr;
    }
    session.Succeed();
    return a;
}

Asset* AssetLibrary::LoadNested(std::string_view name, std::string& error) {
    // Also finds an asset whose fields are still loading, which is how assets that refer to each
    // other end their recursion.
    if (auto it = assets_.find(name); it != assets_.end()) return it->second.get();
    if (!Content::IsValidName(name)) {
        error = fmt::format("'{}' is not an asset name", name);
        return nullptr;
    }
    const std::string path = Content::AssetPath(name);
    if (!FileExists(path)) {
        error = fmt::format("unknown asset '{}' (there is no {})", name, path);
        return nullptr;
    }
    return SerialLoader::BuildAsset(*this, std::string(name), path, error);
}

void AssetLibrary::ReportWrongType(const Asset& a, const std::type_info& wanted,
                                   std::string_view name, std::string* error) {
    // A type that is not registered is shown by its type_info name instead.
    const AssetTypeInfo* info = AssetRegistry::Find(std::type_index(wanted));
    const std::string message = fmt::format("asset '{}' is a {}, not a {}", name, a.TypeName(),
                                            info ? info->name : wanted.name());
    Log::Error("{}", message);
    if (error) *error = message;
}

Asset* AssetLibrary::Add(std::string name, std::unique_ptr<Asset> asset) {
    if (!asset || assets_.count(name)) {
        Log::Error("Asset '{}' is already in the library", name);
        return nullptr;
    }
    // The name must match the key, since Owns finds the entry through the asset's own name.
    asset->SetName(name);
    Asset* raw = asset.get();
    assets_[std::move(name)] = std::move(asset);
    return raw;
}

bool AssetLibrary::IsLoaded(std::string_view name) const {
    return assets_.count(name) != 0;
}

bool AssetLibrary::Owns(const Asset* asset) const {
    if (!asset) return false;
    auto it = assets_.find(asset->name());
    // The address is compared too, so another asset that merely has the same name does not count
    // as owned.
    return it != assets_.end() && it->second.get() == asset;
}

void AssetLibrary::Drop(const std::string& name) {
    assets_.erase(name);
}

}  // namespace engine
