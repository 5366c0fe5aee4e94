/*
 * Registers the hub's four component classes under string literals, so renaming a class in C++
 * leaves its registered name as it was.
 */
#include "game/ui/hub_types.h"

#include "engine/core/reflect.h"
#include "game/ui/hub_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/shop_element.h"
#include "game/ui/skin_icons.h"

namespace game {

void RegisterHubTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<HubUI>("HubUI");
    TypeRegistry::Register<MarketUI>("MarketUI");
    TypeRegistry::Register<ShopElement>("ShopElement");
    TypeRegistry::Register<SkinIcons>("SkinIcons");
}

}  // namespace game
