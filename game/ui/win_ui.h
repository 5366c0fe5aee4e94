#pragma once
// The win screen of the shell: the stars, the coin reward, and two buttons:
// next (finishes the level as won and loads the next one) and shop (counts the
// level up and opens the hub), each asked of the shell through ShellLink. The
// shell shows it and hands it the stars. Every Show prepares the buttons anew, so each
// press acts once however often the screen was shown.
//
// The card (when given) is laid beside the win's view of the pair: at the right
// of a landscape screen, at the bottom of a portrait one.
//
// WinReward is the screen's showcase of reward models: one model at a time on a
// turning holder. No code of the game calls it; a scene may bind its operations
// to controls.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine::ui {
class Button;
class RectTransform;
}  // namespace engine::ui

namespace game {

class CoinEffect;
class StarsUI;

class WinUI : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Container;  // the screen, shown and hidden as a whole
    engine::Ref<engine::ui::Button> NextButton;
    engine::Ref<engine::ui::Button> openShopButton;
    engine::Ref<StarsUI> starsUI;
    engine::Ref<CoinEffect> coinEffect;
    engine::Ref<engine::ui::RectTransform> Card;  // the screen's card; may be empty

    void Show();  // lays the card out, shows Container and prepares the buttons
    // Hides Container; a reward cut short pays its remaining coins at once.
    void Hide();
    void GiveStars(int s);  // starts the reward for s stars
    void PrepareButtons();
    // Lays Card at the right (landscape) or the bottom (portrait) of the screen.
    void PlaceCard();

    void Reflect(engine::Reflector& r) override;
};

class WinReward : public engine::Component {
  public:
    engine::Ref<engine::GameObject> Models;              // holds every reward model
    std::vector<engine::Ref<engine::GameObject>> Items;  // the reward models
    float RotateSpeed = 0;                               // [Units: deg/s] about Models' own up

    void Init();               // every model off
    void Show(int index);      // Models and model `index` on, the others off; starts Rotate
    void Stop();               // stops turning and hides Models
    engine::Routine Rotate();  // turns Models every frame; never ends by itself

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
