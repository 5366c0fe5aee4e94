#pragma once
// The level's key: walking the player into its trigger volume marks the player
// as holding it, raises OnPickUpKey (the exit door unlocks) and flies a spinning
// copy of the model to the display's key icon; after 0.5 s of game time the
// display shows the key as held and the copy and the key's object are destroyed.
// Each entry of the player starts the sequence again.

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"

namespace game {

class Key : public engine::Component {
  public:
    // Raised (when it has subscribers) each time the player picks the key up.
    static engine::Event<> OnPickUpKey;

    // The visible model: a clip player (idle animation) on it is switched off and
    // a fog-hiding component removed at the pick-up; authored.
    engine::Ref<engine::GameObject> keyModel;
    engine::Tween rotate;  // the flying copy's spin while it runs

    // The flight of the copy (started by the pick-up).
    engine::Routine PickUp();
    // The world point the copy flies to: the key icon's screen point through the
    // game camera at 150 near-plane distances. The model's position when there
    // is no display or camera.
    engine::Vec3 GetUIGoldPos() const;

    void Reflect(engine::Reflector& r) override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
