#pragma once
// The skin list: every player skin the game offers, held by the shell and
// reached as SkinStorage::Game (content/assets/SkinStorage.json). A skin's
// position in skinsData is its skin ID everywhere (SLS CurrentSkinID and
// AvalibeSkin, the shop's elements, the player's dressing).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/serial/asset.h"
#include "game/characters/skin.h"

namespace game {

// One skin. Content form: {"SkinId": 0, "Price": 0, "Icon": "SkinIcon_0",
// "hand": {"template": "PlayerSkin_Default"}, "isAvalibe": true, "LockText": ""}.
struct SkinData {
    int32_t SkinId = 0;      // authored; nothing reads it (the list position is the ID)
    int32_t Price = 0;       // [Units: coins]
    std::string Icon;        // the shop icon's sprite name (engine::ui::Sprite::Find); may be empty
    engine::Ref<Skin> hand;  // the skin model template worn by the player
    bool isAvalibe = true;   // false: cannot be bought
    std::string LockText;    // shown instead of the price while not available
};
void to_json(nlohmann::json& j, const SkinData& s);
void from_json(const nlohmann::json& j, SkinData& s);

class SkinStorage : public engine::Asset {
  public:
    std::vector<SkinData> skinsData;  // created empty; authored

    // The game's skin list, which the player wears from and the shop sells;
    // null until the shell (which holds the authored list) hands where it is.
    static SkinStorage* Game() { return game_ ? game_() : nullptr; }
    static void SetGameSource(std::function<SkinStorage*()> source) { game_ = std::move(source); }

    void Reflect(engine::Reflector& r) override;

  private:
    static inline std::function<SkinStorage*()> game_;
};

}  // namespace game
