/*
 * Fills the engine's tables through which authored scenes reach the interface components: type
 * names, the actions an interface event may call, and the update order of the joysticks. One
 * function does all of it, and the order of its type registrations follows the screens, not a
 * dependency visible here. The strings are what scenes refer to, so they have to stay in step with
 * the scene files even when a C++ class or method is renamed.
 */
#include "game/ui/ui_types.h"

#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "game/ui/authored_call.h"
#include "game/ui/coin_effect.h"
#include "game/ui/fps.h"
#include "game/ui/fps_switch.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hold_to_move.h"
#include "game/ui/hub_ui.h"
#include "game/ui/hud_icon.h"
#include "game/ui/joystick_variants.h"
#include "game/ui/lose_ui.h"
#include "game/ui/market_ui.h"
#include "game/ui/mini_map_ui.h"
#include "game/ui/other_items_ui.h"
#include "game/ui/pause_ui.h"
#include "game/ui/scream_overlay.h"
#include "game/ui/settings_button.h"
#include "game/ui/settings_icon.h"
#include "game/ui/settings_switch.h"
#include "game/ui/settings_ui.h"
#include "game/ui/shop_element.h"
#include "game/ui/skin_icons.h"
#include "game/ui/stars_ui.h"
#include "game/ui/win_ui.h"

namespace game {

namespace {
// Keys steer the joystick in its Update; the player reads it in its own.
constexpr int kJoystickOrder = -100;
}  // namespace

void RegisterUITypes() {
    // The flag lasts for the whole run and is set before the work starts, so a second call returns
    // at once and registers nothing twice.
    static bool done = false;
    if (done) return;
    done = true;
    using engine::Runtime;
    using engine::TypeRegistry;
    // The level's interface and the shell's screens.
    TypeRegistry::Register<HudIcon>("HudIcon");
    TypeRegistry::Register<GameUI>("GameUI");
    TypeRegistry::Register<GamePanelUI>("GamePanelUI");
    TypeRegistry::Register<OtherItemsUI>("OtherItemsUI");
    TypeRegistry::Register<MiniMapUI>("MiniMapUI");
    TypeRegistry::Register<WinUI>("WinUI");
    TypeRegistry::Register<LoseUI>("LoseUI");
    TypeRegistry::Register<PauseUI>("PauseUI");
    TypeRegistry::Register<StarsUI>("StarsUI");
    TypeRegistry::Register<CoinEffect>("CoinEffect");
    TypeRegistry::Register<WinReward>("WinReward");
    TypeRegistry::Register<ScreamUI>("ScreamUI");
    TypeRegistry::Register<HoldToMove>("HoldToMove");
    // The hub and its shop.
    TypeRegistry::Register<HubUI>("HubUI");
    TypeRegistry::Register<MarketUI>("MarketUI");
    TypeRegistry::Register<ShopElement>("ShopElement");
    TypeRegistry::Register<SkinIcons>("SkinIcons");
    // The settings panel.
    TypeRegistry::Register<SettingsUI>("SettingsUI");
    TypeRegistry::Register<SettingsSwitch>("SettingsSwitch");
    TypeRegistry::Register<SettingsButton>("SettingsButton");
    TypeRegistry::Register<SettingsIcon>("SettingsIcon");
    // Input and the frame-rate display.
    TypeRegistry::Register<FixedJoystick>("FixedJoystick");
    TypeRegistry::Register<FloatingJoystick>("FloatingJoystick");
    TypeRegistry::Register<DynamicJoystick>("DynamicJoystick");
    TypeRegistry::Register<VariableJoystick>("VariableJoystick");
    TypeRegistry::Register<FPS>("FPS");
    TypeRegistry::Register<FPSSwitch>("FPSSwitch");
    // What a scene may bind to an interface event (the joystick's OnUseStart / OnUseEnd).
    AuthoredActions::Register<HoldToMove>("StartTutor", &HoldToMove::StartTutor);
    // Each action ties a scene's string to a member function of one component type; the same
    // action name on another type would need its own line.
    AuthoredActions::Register<HoldToMove>("EndTutor", &HoldToMove::EndTutor);
    AuthoredActions::Register<SettingsUI>("ToggleSettings", &SettingsUI::ToggleSettings);
    AuthoredActions::Register<FPSSwitch>("Step", &FPSSwitch::Step);
    // The order is set per concrete type, so a new joystick variant needs a line here as well as
    // its registration above. Without it nothing here would place its update before the player's,
    // which could then read the previous frame's direction.
    Runtime::SetExecutionOrder<FixedJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<FloatingJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<DynamicJoystick>(kJoystickOrder);
    Runtime::SetExecutionOrder<VariableJoystick>(kJoystickOrder);
}

}  // namespace game
