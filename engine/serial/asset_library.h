#pragma once
// The data assets of one runtime: each asset file is read once, on first use, and
// the asset lives until the runtime ends. References to assets read as empty after
// that, like any other safe reference.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/runtime.h"
#include "engine/serial/asset.h"

namespace engine {

class AssetLibrary : public Runtime::Service {
  public:
    // The library of the current runtime (created on first use).
    static AssetLibrary& Current();

    // The asset named `name` (content/assets/NAME.json), loaded on first use.
    // nullptr when the file is missing or malformed: `error` (when given) gets one
    // message naming the file and the field, which is also logged as an error. A
    // failed load leaves nothing behind, so a later call tries the file again.
    Asset* Load(std::string_view name, std::string* error = nullptr);
    // As Load, and nullptr with an error when the asset is not a T.
    template <class T>
    T* Load(std::string_view name, std::string* error = nullptr);

    // Adds an asset made in code under `name` (tools and tests); the library owns
    // it. Returns nullptr (and logs) when the name is taken.
    Asset* Add(std::string name, std::unique_ptr<Asset> asset);
    bool IsLoaded(std::string_view name) const;
    // The library holds this very asset (under its name).
    bool Owns(const Asset* asset) const;

    // The asset file's text for `asset` (its type and the fields that differ from
    // a new asset of that type), for tools that write assets.
    static bool SaveText(const Asset& asset, std::string& text, std::string* error = nullptr);

  private:
    friend class SerialLoader;
    Asset* LoadNested(std::string_view name, std::string& error);
    static void ReportWrongType(const Asset& a, const std::type_info& wanted, std::string_view name,
                                std::string* error);
    void Drop(const std::string& name);
    std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
};

template <class T>
T* AssetLibrary::Load(std::string_view name, std::string* error) {
    Asset* a = Load(name, error);
    if (!a) return nullptr;
    T* t = dynamic_cast<T*>(a);
    if (!t) ReportWrongType(*a, typeid(T), name, error);
    return t;
}

}  // namespace engine
