/*
 * Binds the settings components to the type names used in scene data.
 */
#include "game/ui/settings_types.h"

#include "engine/audio/audio_types.h"
#include "engine/core/reflect.h"
#include "engine/ui/ui_types.h"
#include "game/ui/settings_button.h"
#include "game/ui/settings_icon.h"
#include "game/ui/settings_switch.h"
#include "game/ui/settings_ui.h"

namespace game {

// The engine's interface and audio types are registered ahead of the panel's own, which build on
// them: SettingsIcon is an Image, and SettingsUI refers to a mixer.
void RegisterSettingsTypes() {
    engine::ui::RegisterUiTypes();
    engine::RegisterAudioTypes();
    engine::TypeRegistry::Register<SettingsUI>("SettingsUI");
    engine::TypeRegistry::Register<SettingsSwitch>("SettingsSwitch");
    engine::TypeRegistry::Register<SettingsButton>("SettingsButton");
    engine::TypeRegistry::Register<SettingsIcon>("SettingsIcon");
}

}  // namespace game
