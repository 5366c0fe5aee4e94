#pragma once
// Data assets: named records of settings shared by many objects (a list of
// unlockable outfits, a difficulty table), written as content/assets/NAME.json and loaded once per
// runtime by the AssetLibrary. A component points at one with a Ref<T> field,
// written in a scene as {"asset": "NAME"}.
//
//   class Difficulty : public engine::Asset {
//   public:
//       std::vector<std::string> tiers;
//       void Reflect(engine::Reflector& r) override { r.Field("tiers", tiers); }
//   };
//   engine::AssetRegistry::Register<Difficulty>("Difficulty");
//
// An asset file names its registered type and lists its fields:
//   {"type": "Difficulty", "tiers": ["Easy", "Hard"]}

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflect.h"

namespace engine {

class Asset : public Object {
  public:
    Asset() = default;
    ~Asset() override = default;

    // The content name the asset was loaded (or added) under; "" until then.
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // The registered type name, or the C++ name if the type is not registered.
    std::string TypeName() const;

    // Lists the stored fields, as Component::Reflect does. An asset's Ref fields
    // may point at templates and other assets only.
    virtual void Reflect(Reflector&) {}

  private:
    std::string name_;
};

struct AssetTypeInfo {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Asset>()> create;
};

// Asset types by name, so asset files can create them. Registering a name again
// replaces the earlier entry.
class AssetRegistry {
  public:
    template <class T>
    static void Register(std::string name) {
        static_assert(std::is_base_of_v<Asset, T>);
        Add(AssetTypeInfo{std::move(name), std::type_index(typeid(T)),
                          [] { return std::unique_ptr<Asset>(std::make_unique<T>()); }});
    }
    static void Add(AssetTypeInfo info);
    static const AssetTypeInfo* Find(std::string_view name);
    static const AssetTypeInfo* Find(std::type_index type);
    static std::vector<std::string> Names();
};

}  // namespace engine
