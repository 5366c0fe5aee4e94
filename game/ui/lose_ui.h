#pragma once
// The lose screen of the shell: one button that finishes the level as lost,
// which loads it again (ShellLink::OnRetryLevel). The shell shows it. Every
// Show prepares the button anew.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace engine::ui {
class Button;
}  // namespace engine::ui

namespace game {

class LoseUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Container;
    engine::Ref<engine::ui::Button> NextButton;

    void Show();
    void Hide();
    void PrepareButtons();

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
