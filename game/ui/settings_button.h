#pragma once
// The settings button: put it beside a Button (on the level's start overlay, in
// the hub, or on the panel as its close button); each click shows or hides the
// settings panel (SettingsUI::ToggleSettings).
//
// Scene form: {"type": "SettingsButton"} ("settings" may name the panel; it
// defaults to SettingsUI::Current(), the first one loaded, e.g. the shell's).

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class SettingsUI;

class SettingsButton : public engine::Component {
  public:
    engine::Ref<SettingsUI> settings;  // the panel; empty: the current one at each click

    // Toggles the panel; false (logged) when there is none.
    bool Toggle();

    void Reflect(engine::Reflector& r) override;
    // Listens to the Button on the same object (logged when there is none).
    void Awake() override;
    void OnDestroy() override;

  private:
    int listener_ = 0;
};

}  // namespace game
