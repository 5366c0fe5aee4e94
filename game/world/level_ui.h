#pragma once
// The level's interface as the world sees it: what the pick-ups, the exit door
// and the tutorial triggers need of it while the level runs. The in-level HUD
// (GameUI) carries this role, and GameScript::UI names the level's one; the
// world never names a screen. What the controller changes on the display at
// the first frame and at the end it raises as GameScript::OnLevelStep instead.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace game {

class LevelUI : public engine::Component {
  public:
    // Screen points of the icons a pick-up flies to (the held key, the coin
    // count); false when the interface has no key and coin display.
    virtual bool GetKeyPos(engine::Vec2& screen) const = 0;
    virtual bool GetCoinPos(engine::Vec2& screen) const = 0;
    // The "key still to be found" icon the locked exit door punches; null without one.
    virtual engine::GameObject* MissingKeyIcon() const = 0;
    // The tutorial text's object (shown and hidden by the tutorial triggers); null without one.
    virtual engine::GameObject* TutorTextObject() const = 0;
};

}  // namespace game
