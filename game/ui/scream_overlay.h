#pragma once
// The scream overlay of the level's interface: a framed view of the monster
// showcase that pops up when a monster first screams at the pair, shows that
// kind's close-up screaming, shakes for 2 s and shrinks away (0.1 + 2 + 0.3 s).
// One scream at a time: a call while it shows is ignored.
//
// The container is reached through GameUI::screamUI (the container's object
// carries this component); the showcase through GameScript::monsterRoom.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/characters/monster_type.h"

namespace game {

class ScreamUI : public engine::Component {
  public:
    static constexpr float kPopSeconds = 0.1f;    // scale up to one
    static constexpr float kShakeSeconds = 2.0f;  // the rotation punch
    static constexpr float kShakeDegrees = 5.0f;  // on each axis
    static constexpr int kShakeVibrato = 9;
    static constexpr float kShrinkSeconds = 0.3f;  // scale down to zero

    engine::Ref<engine::GameObject> container;  // the frame with the view; authored
    bool isShow = false;                        // from ShowScream until the frame has shrunk away

    // Pops the frame up; once it is up the showcase shows `type` and the frame
    // shakes, then HideScream. Ignored while isShow.
    void ShowScream(MonsterType type);
    // Shrinks the frame away; then isShow is false and the frame hidden.
    void HideScream();

    void Reflect(engine::Reflector& r) override;

  private:
    engine::Tween tween_;
};

}  // namespace game
