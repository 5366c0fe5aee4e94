#pragma once
// The animation map: which animation state of a figure's controller shows each
// character state. One asset is shared by every figure whose controllers use
// the same state names (content/assets/StickmanAnimData.json).
//
// Order matters: both lookups take the first matching entry, and the first
// entry is the fallback animation, so the map lists its idle animation first.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/serial/asset.h"
#include "game/characters/stickman_state.h"

namespace game {

// One entry of the map. Content form: {"State": "Run", "AnimName": "Run"}.
struct AnimState {
    StickmanState State = StickmanState::Idle;
    std::string AnimName;  // a state name of the figure's animator controller
};
void to_json(nlohmann::json& j, const AnimState& s);
void from_json(const nlohmann::json& j, AnimState& s);

class AnimData : public engine::Asset {
  public:
    std::vector<AnimState> animStates;  // created empty; authored

    // The AnimName of the first entry for `state`. Without one, logs the error
    // "Нету анимации для стейта <name>" and returns the first entry's AnimName
    // ("" when the map is empty).
    std::string GetAnimName(StickmanState state) const;
    // The State of the first entry whose AnimName equals `name` exactly; Idle
    // when none does. Logs nothing.
    StickmanState GetAnimState(const std::string& name) const;

    void Reflect(engine::Reflector& r) override;
};

}  // namespace game
