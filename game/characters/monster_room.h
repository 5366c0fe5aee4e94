#pragma once
// The monster showcase: an out-of-the-way stage of the level scene holding one
// close-up model of each monster kind and a camera of its own, which renders
// into a texture that the scream overlay shows. The level controller holds its
// stage object in GameScript::monsterRoom (OfLevel finds it there); the overlay
// calls ShowMonsterModel once its frame has popped up.
//
// The stage's camera draws into a render texture made when the stage wakes
// (unless it has one); the overlay's raw image names that camera as its
// source. Between screams the stage keeps showing the last model; nothing
// hides it after a scream.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "game/characters/monster_model.h"
#include "game/characters/monster_type.h"
#include "game/world/figure_roles.h"

namespace game {

class GameCamera;

class MonsterRoom : public ShowcaseRole {
  public:
    // How long the close-up holds the model's head. [Units: s]
    static constexpr float kCloseUpSeconds = 3.0f;
    // [Units: px] Side of the square picture the stage's camera draws.
    static constexpr int kTextureSize = 512;

    std::vector<engine::Ref<MModel>> models;  // authored; may be empty
    engine::Ref<GameCamera> monsterCamera;    // the stage's own camera; authored

    // The showcase on the level controller's monsterRoom object, or nullptr.
    static MonsterRoom* OfLevel();

    // Hides every model, then shows the models of kind `type` screaming (the
    // last of them is framed) and closes the camera in on its HeadPoint. A kind
    // without a model leaves the camera shown but without a target (a warning).
    void ShowMonsterModel(MonsterType type);
    // Every model to Idle and hidden, and the camera hidden; an empty list
    // changes nothing, the camera included.
    void HideAllMonster();

    void Reflect(engine::Reflector& r) override;
    // Gives the stage's camera its render texture (unless it has one).
    void Awake() override;
};

}  // namespace game
