#pragma once
// A coin: the player's first entry into its trigger volume takes it (isPick),
// plays the coin sound and flies a spinning copy of the model to the display's
// coin icon; after 0.5 s of game time the display counts one coin and the copy
// and the coin's object are destroyed. Until then the coin still counts as
// present in the level (the star count reads the coins left).

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"

namespace game {

class Coin : public engine::Component {
  public:
    engine::Ref<engine::GameObject> coinModel;  // the visible model, as for the key; authored
    bool isPick = false;                        // taken; a coin is taken once
    engine::Tween rotate;                       // the flying copy's spin while it runs

    engine::Routine PickUp();
    // As Key::GetUIGoldPos, towards the coin icon.
    engine::Vec3 GetUIGoldPos() const;

    void Reflect(engine::Reflector& r) override;
    void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
