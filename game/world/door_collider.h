#pragma once
// One of a door's two trigger volumes, beside the door on one side. It keeps
// who is inside: the player, the monsters and the block items, told apart by
// the components on the entering collider's object (a crate's BlockItem, a
// figure's PlayerRole or MonsterRole), and asks its door to re-evaluate the jam
// after every change. An item or monster already counted in the door's other
// volume is not counted here too.
//
// The volume's first few stay reports (dps, counted over every collider inside)
// register what they report as an entry would: that catches crates standing in
// the volume when the level begins. Later stay reports are ignored.
//
// List entries are safe references: a destroyed item or monster still counts
// in the list (reads as empty) until it is reported leaving.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/world/figure_roles.h"

namespace engine {
class Collider;
}  // namespace engine

namespace game {

class BlockItem;
class Door;

class DoorCollider : public engine::Component {
  public:
    engine::Ref<Door> door;                          // set by the door on its first frame
    engine::Ref<PlayerRole> player;                  // the player inside; may be empty
    std::vector<engine::Ref<MonsterRole>> monsters;  // inside, in order of entry
    std::vector<engine::Ref<BlockItem>> blockItems;  // inside, in order of entry
    float dps = 5;                                   // stay reports left (+1) that still register
    bool startCheck = true;                          // the stay countdown runs

    bool HaveBlockItems() const { return !blockItems.empty(); }
    bool HaveMonsters() const { return !monsters.empty(); }
    bool HavePlayer() const;
    // The first listed item when it still exists; otherwise nullptr.
    BlockItem* GetBlockItem() const;
    bool HaveCloneBlock(const BlockItem* block) const;
    bool HaveCloneMonster(const MonsterRole* monster) const;
    // The same tests on the door's other volume (false without a door).
    bool HaveCloneBlockInOtherCollider(const BlockItem* block) const;
    bool HaveCloneMonsterInOtherCollider(const MonsterRole* monster) const;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

    void Reflect(engine::Reflector& r) override;

  private:
    // The three registrations of an entry.
    void Register(engine::Collider& other);
    void Evaluate();
};

}  // namespace game
