#pragma once
// Registers the settings panel's components ("SettingsUI", "SettingsSwitch",
// "SettingsButton", "SettingsIcon") and the engine's interface types they sit
// on, so scenes and templates can name them. Safe to call more than once.

namespace game {

void RegisterSettingsTypes();

}  // namespace game
