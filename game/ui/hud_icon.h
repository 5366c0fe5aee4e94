#pragma once
// The HUD's icons, drawn from the interface's smooth shapes (no picture files):
// an Image whose quads form a key, a coin or a star inside its rectangle,
// coloured by the image's colour (so tweens of the colour and alpha work as on
// any image). The sprite and fill settings of Image are not used.
//
// Scene field: "icon": "Key", "KeyMissing", "Coin", "Star", "StarEmpty",
// "Player" (the mini-map's marker).

#include "engine/core/enum_names.h"
#include "engine/ui/image.h"

namespace game {

enum class HudIconKind { Key, KeyMissing, Coin, Star, StarEmpty, Player };
constexpr auto EnumNamesOf(HudIconKind) {
    using enum HudIconKind;
    return engine::EnumNames<HudIconKind>("HudIconKind", {{Key, "Key"},
                                                          {KeyMissing, "KeyMissing"},
                                                          {Coin, "Coin"},
                                                          {Star, "Star"},
                                                          {StarEmpty, "StarEmpty"},
                                                          {Player, "Player"}});
}
using engine::ToString;

class HudIcon : public engine::ui::Image {
  public:
    HudIconKind icon = HudIconKind::Coin;

    void PopulateMesh(engine::ui::UiMesh& mesh,
                      const engine::ui::UiBuildContext& ctx) const override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
