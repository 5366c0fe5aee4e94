/*
 * Fills the type registry with the camera, HUD, shell panel and end screen components in a single
 * call. Each class registered here comes from one of the headers included above, so a new
 * component needs both its include and a line in RegisterHudTypes.
 */
#include "game/ui/hud_types.h"

#include "engine/core/reflect.h"
#include "game/camera/game_camera.h"
#include "game/camera/mini_map.h"
#include "game/camera/occluder_fade.h"
#include "game/ui/coin_effect.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hud_icon.h"
#include "game/ui/lose_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/stars_ui.h"
#include "game/ui/win_reward.h"
#include "game/ui/win_ui.h"

namespace game {

void RegisterHudTypes() {
    using engine::TypeRegistry;
    TypeRegistry::Register<GameCamera>("GameCamera");
    // The type from game/camera; MiniMapUI below is a separate class from game/ui with a name of
    // its own.
    TypeRegistry::Register<MiniMap>("MiniMap");
    TypeRegistry::Register<OccluderFade>("OccluderFade");
    TypeRegistry::Register<HudIcon>("HudIcon");
    TypeRegistry::Register<GameUI>("GameUI");
    TypeRegistry::Register<GamePanelUI>("GamePanelUI");
    TypeRegistry::Register<OtherItemsUI>("OtherItemsUI");
    TypeRegistry::Register<MiniMapUI>("MiniMapUI");
    TypeRegistry::Register<WinUI>("WinUI");
    TypeRegistry::Register<LoseUI>("LoseUI");
    TypeRegistry::Register<StarsUI>("StarsUI");
    TypeRegistry::Register<CoinEffect>("CoinEffect");
    TypeRegistry::Register<WinReward>("WinReward");
}

}  // namespace game
