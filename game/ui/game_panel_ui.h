#pragma once
// The shell's coin and level panel: the saved coin total and "Level <n>". It
// lives with the shell across levels and keeps showing the last values given.
// The win screen's coins fly to its coin icon and are saved one by one.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine::ui {
class Image;
class RectTransform;
class Text;
}  // namespace engine::ui

namespace game {

class GamePanelUI : public engine::Component {
  public:
    engine::Ref<engine::ui::RectTransform> Container;  // the panel's rectangle
    engine::Ref<engine::ui::Text> coinText;            // the saved coin total
    engine::Ref<engine::ui::Image> coinIcon;
    engine::Ref<engine::ui::Text> levelText;  // "Level <n>"
    int lvlNum = 0;                           // the level number shown
    bool tweenCoin = false;                   // the icon's pulse runs

    // The property SetLevelText: the number shown; writing it shows "Level <n>".
    int SetLevelText() const { return lvlNum; }
    void SetSetLevelText(int value);
    // Adds `c` to the saved coin total (written at once), shows it and pulses the
    // icon (scale punch 1.1 over 0.3 s) unless a pulse runs.
    void AddCoin(int c);
    void UpdateText();  // shows the saved coin total
    // Screen point (pixels, origin bottom left) of the coin icon.
    engine::Vec2 GetCoinPos() const;

    void Reflect(engine::Reflector& r) override;
    void Start() override;  // shows the saved total
};

}  // namespace game
