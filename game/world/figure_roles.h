#pragma once
// The roles in which the world sees the figures of a level. The world never
// names a character: the player, the companion and the monsters each derive
// from one of these components, and a trigger volume tells who entered by the
// role it finds on the entering collider's object. A role carries only what
// the world asks of that figure.
//
// The roles are abstract; the characters register their own types.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game {

// The figure the user steers. Pick-ups and tutorial triggers react to it
// alone; door volumes count it beside their crate.
class PlayerRole : public engine::Component {
  public:
    // The player of the loaded level as the world sees it: the last one
    // created, set when it is created; empty once it is destroyed.
    static engine::Ref<PlayerRole> Current;

    // The key's volume took it: it holds the key from now on.
    virtual void TakeKey() = 0;
    // The level is over (won or lost): it moves no more.
    virtual void FinishGame() = 0;
};

// The companion the player leads to the exit; the level controller holds her
// (GameScript::zorelle).
class CompanionRole : public engine::Component {
  public:
    // The point the level camera frames the win from; nullptr when she has none.
    virtual engine::GameObject* WinFramingPoint() const = 0;
    // The open exit took her: she stops following and goes to `target` (may be
    // nullptr: she stops where she is).
    virtual void MoveToFinish(engine::GameObject* target) = 0;
};

// A monster. Door volumes count the monsters beside them; the world asks
// nothing else of one.
class MonsterRole : public engine::Component {};

// The monster showcase on its stage object. The level controller holds that
// object (GameScript::monsterRoom) for the monsters' screams; the world only
// needs to recognise the stage when it fills the controller's references.
class ShowcaseRole : public engine::Component {};

}  // namespace game
