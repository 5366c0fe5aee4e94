#pragma once
// The settings panel's icons, drawn from the interface's smooth shapes (no
// picture files): an Image whose quads form the picture inside the largest
// centred square of its rectangle. The white parts take the image's colour
// (tweens of colour and alpha work as on any image); the "off" icons show the
// picture in grey under a red slash. The sprite and fill settings of Image are
// not used.
//
// Scene field: "icon": "Music", "MusicOff", "Sound", "SoundOff", "Vibro",
// "VibroOff", "Gear" (the settings button), "Close".

#include "engine/core/enum_names.h"
#include "engine/ui/image.h"

namespace game {

enum class SettingsIconKind { Music, MusicOff, Sound, SoundOff, Vibro, VibroOff, Gear, Close };
constexpr auto EnumNamesOf(SettingsIconKind) {
    using enum SettingsIconKind;
    return engine::EnumNames<SettingsIconKind>("SettingsIconKind", {{Music, "Music"},
                                                                    {MusicOff, "MusicOff"},
                                                                    {Sound, "Sound"},
                                                                    {SoundOff, "SoundOff"},
                                                                    {Vibro, "Vibro"},
                                                                    {VibroOff, "VibroOff"},
                                                                    {Gear, "Gear"},
                                                                    {Close, "Close"}});
}
using engine::ToString;

class SettingsIcon : public engine::ui::Image {
  public:
    SettingsIconKind icon = SettingsIconKind::Gear;

    void PopulateMesh(engine::ui::UiMesh& mesh,
                      const engine::ui::UiBuildContext& ctx) const override;
    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
