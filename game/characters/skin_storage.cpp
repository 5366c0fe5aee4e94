/*
 * Reads and writes the skin list's entries as JSON objects, and exposes the list itself to
 * reflection. Writing emits every key; reading lets keys be absent but not unknown.
 */
#include "game/characters/skin_storage.h"

#include <stdexcept>

#include "engine/core/reflect.h"

namespace game {

void to_json(nlohmann::json& j, const SkinData& s) {
    j = nlohmann::json::object();
    j["SkinId"] = s.SkinId;
    j["Price"] = s.Price;
    j["Icon"] = s.Icon;
    j["hand"] = s.hand;
    j["isAvalibe"] = s.isAvalibe;
    j["LockText"] = s.LockText;
}

void from_json(const nlohmann::json& j, SkinData& s) {
    if (!j.is_object()) throw std::runtime_error("a SkinData is an object, not " + j.dump());
    // Must name each key read below, or content using that key is refused. Rejecting the rest
    // makes a misspelt key an error instead of a silent default.
    static const char* const kKeys[] = {"SkinId", "Price", "Icon", "hand", "isAvalibe", "LockText"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : kKeys) known = known || it.key() == k;
        if (!known) throw std::runtime_error("unknown SkinData key '" + it.key() + "'");
    }
    // Filled first and moved into s last, so a value of the wrong type throws with s unchanged.
    // Absent keys keep their defaults: an entry with only a Price is available.
    SkinData out;
    if (auto it = j.find("SkinId"); it != j.end()) out.SkinId = it->get<int32_t>();
    if (auto it = j.find("Price"); it != j.end()) out.Price = it->get<int32_t>();
    if (auto it = j.find("Icon"); it != j.end()) out.Icon = it->get<std::string>();
    if (auto it = j.find("hand"); it != j.end()) out.hand = it->get<engine::Ref<Skin>>();
    if (auto it = j.find("isAvalibe"); it != j.end()) out.isAvalibe = it->get<bool>();
    if (auto it = j.find("LockText"); it != j.end()) out.LockText = it->get<std::string>();
    s = std::move(out);
}

void SkinStorage::Reflect(engine::Reflector& r) {
    r.Field("skinsData", skinsData);
}

}  // namespace game
