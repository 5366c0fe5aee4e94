#pragma once
// The scream overlay of the level's interface: a framed view of the monster
// showcase that pops up when a monster first screams at the pair, shows that
// kind's close-up screaming, shakes for 2 s and shrinks away (0.1 + 2 + 0.3 s).
// One scream at a time: a call while it shows is ignored.
//
// The card never hides the pair: it is placed in a corner of the screen (or
// beside an edge's middle) away from the player's and the companion's
// rectangle on screen, and sized to a share of the screen's shorter side, so
// it fits a portrait screen as well as a landscape one. It keeps clear of the
// level HUD's mini-map and key display as well where the pair allows (a spot
// under one of them moves down below it). While it shows it
// moves to another place only if the pair walks under it.
//
// The container is reached through GameUI::screamUI (the container's object
// carries this component); the showcase through GameScript::monsterRoom, the
// camera through GameScript::gameCamera.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect.h"
#include "game/characters/monster_type.h"

namespace game {

class ScreamUI : public engine::Component {
  public:
    static constexpr float kPopSeconds = 0.1f;    // scale up to one
    static constexpr float kShakeSeconds = 2.0f;  // the rotation punch
    static constexpr float kShakeDegrees = 5.0f;  // on each axis
    static constexpr int kShakeVibrato = 9;
    static constexpr float kShrinkSeconds = 0.3f;  // scale down to zero
    // The card's side as a share of the screen's shorter side, at most its
    // authored size. [Range: 0..1]
    static constexpr float kScreenShare = 0.34f;
    // Free space around the card and around the pair, as a share of the
    // shorter side; the top keeps the level panel's band free. [Range: 0..1]
    static constexpr float kMarginShare = 0.03f;
    static constexpr float kTopBandShare = 0.14f;

    engine::Ref<engine::GameObject> container;  // the frame with the view; authored
    bool isShow = false;                        // from ShowScream until the frame has shrunk away

    // Places the card away from the pair and pops it up; once it is up the
    // showcase shows `type` and the frame shakes, then HideScream. Ignored
    // while isShow.
    void ShowScream(MonsterType type);
    // Shrinks the frame away; then isShow is false and the frame hidden.
    void HideScream();

    // Where the card was last placed, in screen pixels (origin bottom left).
    engine::ui::Rect CardScreenRect() const { return cardRect_; }
    // The player's and the companion's rectangle on the level camera's screen
    // (feet to head, padded), in pixels; false without a camera or a figure
    // in front of it.
    static bool PairScreenRect(engine::ui::Rect& out);

    void Reflect(engine::Reflector& r) override;
    // While the card shows: a pair walked under it sends it elsewhere.
    void LateUpdate() override;

  private:
    // Chooses the card's place for the pair's rectangle now and lays the
    // container out there; `keep` leaves a place that is still clear.
    void Place(bool keep);

    engine::Tween tween_;
    engine::ui::Rect cardRect_;
    float authoredSide_ = 0;  // [Units: interface units] the container's authored width
    bool placed_ = false;
};

}  // namespace game
