/*
 * Keeps one process-wide table of asset types. Records live under their name, and a second map
 * leads from the C++ type to that name, so a lookup by type takes two steps.
 */
#include "engine/serial/asset.h"

#include <map>
#include <unordered_map>

namespace engine {

namespace {
struct AssetTypes {
    std::map<std::string, AssetTypeInfo, std::less<>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
// Built on first call, so types can register during static initialisation in any order.
AssetTypes& Table() {
    static AssetTypes t;
    return t;
}
}  // namespace

std::string Asset::TypeName() const {
    if (const AssetTypeInfo* t = AssetRegistry::Find(std::type_index(typeid(*this))))
        return t->name;
    return typeid(*this).name();
}

void AssetRegistry::Add(AssetTypeInfo info) {
    auto& t = Table();
    t.byType.insert_or_assign(info.type, info.name);
    // The key is copied out first because info, its name included, is moved into the map.
    std::string key = info.name;
    t.byName.insert_or_assign(std::move(key), std::move(info));
}

const AssetTypeInfo* AssetRegistry::Find(std::string_view name) {
    auto& t = Table();
    auto it = t.byName.find(name);
    return it == t.byName.end() ? nullptr : &it->second;
}

const AssetTypeInfo* AssetRegistry::Find(std::type_index type) {
    auto& t = Table();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : Find(it->second);
}

std::vector<std::string> AssetRegistry::Names() {
    std::vector<std::string> out;
    for (auto& [n, info] : Table().byName) out.push_back(n);
    return out;
}

}  // namespace engine
