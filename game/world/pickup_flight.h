#pragma once
// The flight shared by the key and the coins: a spinning copy of the picked-up
// model closes in on a display icon for 0.5 s of game time, then `arrive` runs
// and the copy and the pick-up's object are destroyed. The model's fog hiding
// (FogHideComponent) is shown and removed first: the fog never hides the flight.

#include <functional>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"

namespace game {

class LevelUI;

// [Units: s] of game time from the touch to the display counting the pick-up.
inline constexpr float kPickUpFlightTime = 0.5f;

// The flight routine of `owner` (a Key or Coin). `rotate` receives the spin
// tween; `target` is asked for the icon's point every frame.
engine::Routine FlyToIcon(engine::Component& owner, engine::Ref<engine::GameObject> model,
                          engine::Tween& rotate, std::function<engine::Vec3()> target,
                          std::function<void()> arrive);

// The level's interface (the controller's); null without one.
LevelUI* LevelDisplay();

// Where a pick-up flies this frame: the world point under the display's icon
// (`icon` gives its screen point), else where its model stands, else the
// pick-up's own position.
engine::Vec3 IconTarget(bool (LevelUI::*icon)(engine::Vec2&) const, const engine::GameObject* model,
                        const engine::Transform& pickup);

// Tells the display that a coin's flight, or the key's, has arrived.
void RaiseCoinCounted();
void RaiseKeyTaken();

}  // namespace game
