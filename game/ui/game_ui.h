#pragma once
// The level's interface root: the level title ("LEVEL5", "TUTORIAL" for level 0
// or below), the start overlay with its play and shop buttons, the full-screen
// flash a monster's sighting sets off, and the pieces the level controller and
// the pick-ups reach through it (the key and coin display, the mini-map frame,
// the scream overlay's object, the tutorial text).
//
// It is the level's LevelUI (GameScript::UI) and carries out the controller's
// steps that are the HUD's (key and coin display, coins hidden, mini-map off),
// counts the coins and the key that reach the display, flashes the screen on a
// monster's sighting and shows the scream overlay on its scream. Only the
// level controller's own interface acts on these.
//
// The flash: FlashCount + 1 red pulses (0.7 s to redcolor and 0.7 s back to
// the resting colour each), then 0.5 s to alpha 0: 6.1 s with FlashCount 3. A
// flash asked for while one runs is ignored.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/world/level_ui.h"

namespace engine::ui {
class Button;
class Canvas;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class MiniMapUI;
class OtherItemsUI;

class GameUI : public LevelUI {
  public:
    engine::Ref<engine::ui::Text> _currentLevelText;  // the level title
    engine::Ref<engine::GameObject> screamUI;         // the scream overlay's object
    engine::Ref<MiniMapUI> miniMapUI;
    engine::Ref<OtherItemsUI> otherItemsUI;
    engine::Ref<engine::ui::Image> smoothScreen;         // the full-screen flash image
    int FlashCount = 3;                                  // [Limit: >= 0] pulses after the first
    engine::Color redcolor{0.85f, 0.05f, 0.05f, 0.45f};  // the flash's colour
    engine::Ref<engine::GameObject> Container;           // the start overlay
    engine::Ref<engine::ui::Button> play;
    engine::Ref<engine::ui::Button> shop;
    engine::Ref<engine::GameObject> TutorText;    // shown and hidden by tutorial triggers
    engine::Ref<engine::ui::Canvas> Canvas;       // the level's interface canvas
    engine::Color smoothScreenColor{0, 0, 0, 0};  // the flash image's resting colour
    int curCountFlash = 0;                        // pulses done in the running flash
    bool isFlashing = false;

    // Raised by the play button (TapToPlay): the shell arms its hold-to-move hint.
    static engine::Event<> OnTapToPlay;

    GameUI();  // the HUD's kind subscribes to the level's events once

    // Starts the flash unless one runs.
    void PlayFlashScreen();
    // Hides the start overlay. The level already runs behind it.
    void TapToPlay();
    // One red pulse; the flash's last pulse fades the image out.
    void FlashSmoothScreen();

    // LevelUI: the pieces of otherItemsUI and TutorText.
    bool GetKeyPos(engine::Vec2& screen) const override;
    bool GetCoinPos(engine::Vec2& screen) const override;
    engine::GameObject* MissingKeyIcon() const override;
    engine::GameObject* TutorTextObject() const override;

    void Reflect(engine::Reflector& r) override;
    // Shows the level title, keeps the flash image's resting colour and wires
    // the play and shop buttons (the shop asks the shell for the hub).
    void Awake() override;
};

}  // namespace game
