#pragma once
// The hub scene's controller: registers itself as Instance when created,
// starts the hub's music on its first frame, and keeps the hub's character on
// show: it turns the player on the ground plane to face the camera that draws
// the screen, and plays the hub's idle on every skin the player puts on. When
// it is created it subscribes to the shop's chosen skin (ShellLink::OnSkinChosen):
// Instance's player puts it on.
//
// The shell's panel above the hub still names the level last played, and after a
// win through the win screen's shop button that is one less than the level the
// play button loads. On its first frame the hub names the level due instead.

#include <string>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Animator;
}  // namespace engine

namespace game {

class HubUI;
class Player;

class HubScript : public engine::Component {
  public:
    // The controller of the loaded hub; empty once it is unloaded.
    static engine::Ref<HubScript> Instance;

    engine::Ref<Player> player;  // the player standing in the hub; authored
    engine::Ref<HubUI> UI;       // the hub's interface; authored
    float turnSpeed = 240;       // [Units: deg/s] [Limit: >= 0] the player's turn toward the camera
    std::string idleState = "HubIdle";  // played on each skin the player wears; "" plays none

    HubScript();
    ~HubScript() override;

    void Reflect(engine::Reflector& r) override;
    void Awake() override;
    // Requests the hub melody (Hub_Melody, always allowed to play) and shows the
    // level due on the shell's panel (ShowLevelDue).
    void Start() override;
    // The turn toward the camera and the idle on a newly worn skin.
    void LateUpdate() override;

    // One step of the turn: the player's yaw moves toward the screen camera
    // (Camera::main) by at most `maxDegrees`. Nothing without a player or a camera.
    void FaceCamera(float maxDegrees);

    // The level the play button loads: the saved level, brought back to 1 when
    // the win screen's shop button counted it past the shell's loop, as
    // MainScript::ExitHub does.
    static int LevelDue();
    // "Level <LevelDue>" on the shell's panel; nothing without a shell or panel.
    static void ShowLevelDue();

  private:
    engine::Ref<engine::Animator> dressed_;  // the worn skin's controller last given the idle
};

}  // namespace game
