#pragma once
// The exit door. In a level with a key it starts locked (its leaf's body
// kinematic) and unlocks on Key::OnPickUpKey; while locked any collider entering
// its trigger volume pulses the display's key-missing icon (not restarted while
// a pulse runs). Once unlocked, the companion entering wins the level, once.
//
// Its subscriptions (UnLockDoor on Key::OnPickUpKey, Release on
// GameScript::OnFinishGame) end when the key is picked up, when the level ends,
// or when the door is destroyed with its scene.

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"

namespace game {

class FinishDoor : public engine::Component {
  public:
    engine::Ref<engine::GameObject> door;         // the door leaf with a RigidBody; authored
    engine::Ref<engine::GameObject> FinishPoint;  // where the companion walks at the win; authored
    bool isLockDoor = false;                      // locked
    bool isFinish = false;                        // won here
    bool showMustKey = false;                     // the key reminder pulse runs

    void LockDoor();
    void UnLockDoor();
    // Drops both static subscriptions.
    void Release();

    void Reflect(engine::Reflector& r) override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;

  private:
    void SetLeafKinematic(bool kinematic);
};

}  // namespace game
