/*
 * Connects the settings buttons to the panel. Awake adds a click listener to the Button on the
 * same object and keeps its id; OnDestroy removes it by that id. A click runs Flip or Toggle,
 * which looks the panel up at that moment and leaves the actual change to it. The switch holds no
 * state of its own, reading the saved flag instead.
 */
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/ui/button.h"
#include "game/save/sdata.h"
#include "game/ui/settings_button.h"
#include "game/ui/settings_switch.h"
#include "game/ui/settings_ui.h"

namespace game {

namespace {

// Resolved at each use, so a panel loaded after the button's Awake is still found.
SettingsUI* PanelOr(const engine::Ref<SettingsUI>& authored) {
    return authored ? authored.Get() : SettingsUI::Current();
}

// Adds `fn` to the click listeners of the Button beside `c`; 0 when there is none.
template <class F>
int Listen(engine::Component& c, const char* type, F fn) {
    auto* button = c.gameObject()->GetComponent<engine::ui::Button>();
    if (!button) {
        engine::Log::Warning("{} on '{}': no Button beside it", type, c.name());
        return 0;
    }
    return button->onClick.AddListener(std::move(fn));
}

// An id of 0 means nothing was registered. Resetting it makes a second call do nothing, and a
// Button that is already gone is passed over.
void StopListening(engine::Component& c, int& listener) {
    if (!listener) return;
    if (auto* button = c.gameObject()->GetComponent<engine::ui::Button>())
        button->onClick.RemoveListener(listener);
    listener = 0;
}

}  // namespace

bool SettingsSwitch::IsOn() const {
    const SData& data = SLS::Data();
    switch (setting) {
        case SettingKind::Music:
            return data.MusicActive.Value();
        case SettingKind::Sound:
            return data.SoundActive.Value();
        case SettingKind::Vibro:
            return data.VibroActive.Value();
    }
    // Reached only by a value outside the enum, which reads as off.
    return false;
}

bool SettingsSwitch::Flip() {
    SettingsUI* panel = PanelOr(settings);
    if (!panel) {
        engine::Log::Warning("SettingsSwitch on '{}': no settings panel is loaded", name());
        return false;
    }
    // Read before the panel's setter runs, because that setter overwrites the saved flag: saved
    // true calls the setter with false.
    const bool on = !IsOn();
    switch (setting) {
        case SettingKind::Music:
            panel->SetMusic(on);
            break;
        case SettingKind::Sound:
            panel->SetSound(on);
            break;
        case SettingKind::Vibro:
            panel->SetVibro(on);
            break;
    }
    return true;
}

void SettingsSwitch::Reflect(engine::Reflector& r) {
    r.Field("settings", settings);
    r.Field("setting", setting);
}

void SettingsSwitch::Awake() {
    const engine::Ref<SettingsSwitch> self(this);
    // The listener holds a handle instead of `this`, so a click after the component is gone does
    // nothing.
    listener_ = Listen(*this, "SettingsSwitch", [self] {
        if (self) self->Flip();
    });
}

void SettingsSwitch::OnDestroy() {
    StopListening(*this, listener_);
}

bool SettingsButton::Toggle() {
    SettingsUI* panel = PanelOr(settings);
    if (!panel) {
        engine::Log::Warning("SettingsButton on '{}': no settings panel is loaded", name());
        return false;
    }
    // The panel keeps the open state, so several buttons can share one panel without disagreeing.
    panel->ToggleSettings();
    return true;
}

void SettingsButton::Reflect(engine::Reflector& r) {
    r.Field("settings", settings);
}

void SettingsButton::Awake() {
    const engine::Ref<SettingsButton> self(this);
    listener_ = Listen(*this, "SettingsButton", [self] {
        if (self) self->Toggle();
    });
}

void SettingsButton::OnDestroy() {
    StopListening(*this, listener_);
}

}  // namespace game
