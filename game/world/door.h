#pragma once
// A swinging door: the door leaf's object carries this, its dynamic RigidBody on
// a HingeJoint that springs it back shut, its solid collider on the "Block"
// layer and, disabled until the door is jammed, a carving NavMeshObstacle. The
// player, the companion and the monsters push it open as they walk through;
// the door only watches its swing for the creak sounds.
//
// Jamming: a block item (a crate) lying in one of the door's two trigger
// volumes (DoorCollider) while the door is within 10 degrees of shut freezes it
// (kinematic body, IsLock, the obstacle cutting the doorway out of the nav
// mesh). Someone on the crate's side frees it, as long as no crate lies on the
// far side; a monster on the far side kicks it open (its door sequence, which
// reads IsLock and blockItem and calls UnBlockDoor).
//
// Angles: the swing is the leaf's local rotation about its x axis, in degrees,
// compared with the closed pose by the shortest way round (359.8 is 0.2 from 0).

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody.h"

namespace game {

class BlockItem;
class DoorCollider;

// Tracks the swing for the sounds only.
enum class DoorState : int32_t { Open = 0, Close = 1 };
constexpr auto EnumNamesOf(DoorState) {
    using enum DoorState;
    return engine::EnumNames<DoorState>("DoorState", {{Open, "Open"}, {Close, "Close"}});
}
using engine::ToString;

class Door : public engine::Component {
  public:
    // A swing of this many degrees or more from shut opens the door (sounds).
    static constexpr float kSoundAngle = 4.0f;
    // Only a door closer than this to shut can be jammed. [Units: degrees]
    static constexpr float kLockAngle = 10.0f;

    engine::Ref<engine::RigidBody> rb;  // the leaf's body; taken on the first frame
    engine::Ref<DoorCollider> doorCollider1, doorCollider2;  // one on each side; authored
    engine::Ref<BlockItem> blockItem;                        // what jams the door now; may be empty
    DoorState doorState = DoorState::Close;
    bool IsLock = false;                // jammed: the body kinematic and the doorway carved out
    bool isKick = false;                // a monster's breaking kick is under way
    engine::Vec3 startRotate{0, 0, 0};  // [Units: degrees] local angles of the closed pose

    // The swing (local x angle against startRotate's, the shortest way round)
    // is less than `d` degrees.
    bool canLock(float d) const;
    // Jams the door when it is within kLockAngle of shut; otherwise nothing.
    void BlockDoor();
    // Frees the door whatever its angle: the body dynamic again, the obstacle off.
    void UnBlockDoor();
    // Re-evaluates the jam after `collider`'s registrations changed (four rules,
    // in order: any crate jams; no crate frees; a monster or the player beside
    // this side's crate frees, unless a crate lies on the far side).
    void TriggerObject(DoorCollider* collider);
    // The door's other volume: doorCollider2 for doorCollider1, else doorCollider1.
    DoorCollider* getOtherCollider(const DoorCollider* collider) const;

    // Both volumes get this door; rb and startRotate are taken; a volume that
    // registered something before it knew its door is evaluated.
    void Start() override;
    // The swing: crossing kSoundAngle raises DoorOpen or DoorClose, one change a
    // frame. (The physics keeps a sprung leaf awake until it is back at rest.)
    void LateUpdate() override;

    void Reflect(engine::Reflector& r) override;

  private:
    void SetObstacle(bool on);
};

}  // namespace game
