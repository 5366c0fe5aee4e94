/*
 * Runs the hub scene around the static Instance, which Awake sets and the skin handler reads.
 * Start shows the due level once; LateUpdate then turns the player toward the camera and restarts
 * the idle whenever the player's animator has changed. A chosen skin arrives through ShellLink,
 * outside the frame methods, and LateUpdate notices the new animator afterwards.
 */
#include "game/shell/hub_script.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/audio/sound_manager.h"
#include "game/characters/player.h"
#include "game/save/sdata.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/ui/game_panel_ui.h"
#include "game/ui/hub_ui.h"
#include "game/ui/shell_link.h"

namespace game {

engine::Ref<HubScript> HubScript::Instance;

namespace {
// A free function rather than a method, so the subscription is not tied to one hub object; it
// looks up the current hub at each call. The id serves only the warning.
void DressPlayer(int skinId) {
    HubScript* hub = HubScript::Instance.Get();
    Player* player = hub ? hub->player.Get() : nullptr;
    if (player)
        player->InitSkin();
    else
        engine::Log::Warning("Skin {} is chosen, but the hub has no player to dress", skinId);
}
}  // namespace

HubScript::HubScript() {
    // Removing before adding keeps a single subscription when a second hub is created while the
    // first still exists.
    ShellLink::OnSkinChosen.Remove(&DressPlayer);
    ShellLink::OnSkinChosen.Add(&DressPlayer);
}

HubScript::~HubScript() {
    // When another hub has already become Instance, the shared handler is left in place for it.
    if (!Instance || Instance.Get() == this) ShellLink::OnSkinChosen.Remove(&DressPlayer);
}

void HubScript::Reflect(engine::Reflector& r) {
    r.Field("player", player);
    r.Field("UI", UI);
    r.Field("turnSpeed", turnSpeed);
    r.Field("idleState", idleState);
}

void HubScript::Awake() {
    Instance = this;
}

void HubScript::Start() {
    SoundManager::RaisePlayContinuous(SoundType::Hub_Melody, [] { return true; });
    ShowLevelDue();
}

int HubScript::LevelDue() {
    const int level = SLS::Data().Level.Value();
    const MainScript* shell = MainScript::Instance.Get();
    // With a LevelsCount of 20, level 20 stays 20 and 21 becomes 1. The saved value itself is not
    // changed, and without a shell it is returned as it is.
    return shell && level > shell->LevelsCount ? 1 : level;
}

void HubScript::ShowLevelDue() {
    MainScript* shell = MainScript::Instance.Get();
    MainUI* ui = shell ? shell->UI.Get() : nullptr;
    if (GamePanelUI* panel = ui ? ui->gamePanelUI.Get() : nullptr)
        panel->SetSetLevelText(LevelDue());
}

void HubScript::LateUpdate() {
    FaceCamera(turnSpeed * engine::Time::deltaTime());
    // Choosing a skin in the shop puts a new model on the player: it starts in
    // its controller's default state, so the hub's idle is asked for again.
    engine::Animator* worn = player ? player->animator.Get() : nullptr;
    if (worn && worn != dressed_.Get()) {
        // Remembered even when the idle cannot be played, so each newly worn animator is handled
        // once and later frames leave its state alone.
        dressed_ = worn;
        if (!idleState.empty() && worn->HasState(idleState)) worn->Play(idleState);
    }
}

// maxDegrees must not be negative, because std::clamp needs its lower bound to be no greater than
// its upper one.
void HubScript::FaceCamera(float maxDegrees) {
    Player* p = player.Get();
    engine::Camera* cam = engine::Camera::main();
    if (!p || !cam) return;
    engine::Transform& body = p->transform();
    const engine::Vec3 to = cam->transform().position() - body.position();
    if (to.x * to.x + to.z * to.z < 1e-6f) return;  // the camera stands right above
    // Yaw is measured from +Z toward +X, hence x before z; the height difference plays no part.
    const float target = glm::degrees(std::atan2(to.x, to.z));
    const engine::Vec3 f = body.forward();
    const float current = glm::degrees(std::atan2(f.x, f.z));
    // From yaw 10 to target 50 with maxDegrees 4, the step is 4 and the new yaw 14; the last step
    // shrinks to whatever angle remains.
    const float step =
        std::clamp(engine::math::DeltaAngle(current, target), -maxDegrees, maxDegrees);
    if (step == 0) return;
    // Built from yaw alone, so any pitch or roll the body had is dropped.
    const engine::Quat turned = engine::math::Euler({0, current + step, 0});
    // A body writes its own pose into the transform after each physics step.
    if (engine::RigidBody* rb = p->_rb.Get()) rb->MoveRotation(turned);
    body.SetRotation(turned);
}

}  // namespace game
