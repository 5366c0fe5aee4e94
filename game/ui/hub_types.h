#pragma once
// Registers the hub's interface types by their class names ("HubUI",
// "MarketUI", "ShopElement", "SkinIcons"). Safe to call more than once.

namespace game {

void RegisterHubTypes();

}  // namespace game
