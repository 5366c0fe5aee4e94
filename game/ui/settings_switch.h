#pragma once
// A switch of the settings panel: put it beside a Button; each click turns its
// setting over (the saved flag decides which way) through the panel's
// SetMusic, SetSound or SetVibro, which also swap the switch's two icons.
//
// Scene form: {"type": "SettingsSwitch", "setting": "Sound"}
// ("settings" may name the panel; it defaults to SettingsUI::Current()).

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/object.h"

namespace game {

class SettingsUI;

enum class SettingKind { Music, Sound, Vibro };
constexpr auto EnumNamesOf(SettingKind) {
    using enum SettingKind;
    return engine::EnumNames<SettingKind>("SettingKind",
                                          {{Music, "Music"}, {Sound, "Sound"}, {Vibro, "Vibro"}});
}
using engine::ToString;

class SettingsSwitch : public engine::Component {
  public:
    engine::Ref<SettingsUI> settings;  // the panel; empty: the current one at each click
    SettingKind setting = SettingKind::Music;

    // The setting's saved value.
    bool IsOn() const;
    // Turns the setting over; false (logged) when there is no panel.
    bool Flip();

    void Reflect(engine::Reflector& r) override;
    // Listens to the Button on the same object (logged when there is none).
    void Awake() override;
    void OnDestroy() override;

  private:
    int listener_ = 0;
};

}  // namespace game
