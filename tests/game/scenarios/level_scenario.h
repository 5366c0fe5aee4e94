#pragma once
// A committed level (content/scenes/Level_N.json) under the real shell,
// headless at 50 frames a second, with helpers to stage a moment of play: put
// the player, the companion, a monster or a crate somewhere, hold the stick,
// and read the doors' geometry. Shared by the scenario tests and the monster
// benchmark; it uses no test framework itself.
//
// The level's fog runs on the back end chosen with UseFogBackend before the
// level loads (the GPU one on an offscreen context shared by the binary). The
// cameras are switched off once the level stands: a scenario watches the
// play, not the picture, and drawing the level in software would take most
// of a GPU run's time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/gpu/gpu_context.h"
#include "engine/gpu/graphics_device.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_service.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/input.h"
#include "engine/render/camera.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/ui/button.h"
#include "game/characters/monster.h"
#include "game/characters/player.h"
#include "game/characters/zorelle.h"
#include "game/fog/fog_backend.h"
#include "game/fog/fog_of_war_manager.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_ui.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"
#include "game/world/game_script.h"
#include "tests/harness/committed_level.h"

namespace scenario {

using engine::Vec3;

constexpr float kDt = 0.02f;

// Selects the fog's back end for the levels loaded from now on; false when
// the GPU is asked for and this machine has no GL context with compute
// shaders. The GPU's context is made once and kept for the binary.
inline bool UseFogBackend(game::FogBackend b) {
    if (b == game::FogBackend::Gpu) {
        static std::unique_ptr<engine::GpuContext> ctx;
        static bool tried = false;
        if (!tried && !engine::GraphicsDevice::available()) {
            tried = true;
            std::string error;
            ctx = engine::GpuContext::Create({.width = 320, .height = 240}, error);
        }
        if (!engine::GraphicsDevice::available() || !game::FogBackends::GpuSupported())
            return false;
    }
    game::FogBackends::SetSetting(b == game::FogBackend::Gpu ? game::FogBackendSetting::Gpu
                                                             : game::FogBackendSetting::Cpu);
    return true;
}

// A doorway: its middle on the floor and the normal across the wall toward
// the door's first volume.
struct Doorway {
    game::Door* door = nullptr;
    Vec3 middle{0, 0, 0};
    Vec3 normal{0, 0, 1};
};

class LevelScenario {
  public:
    // Loads `level` under the shell and lets it run for half a second.
    explicit LevelScenario(const std::string& level) {
        harness::PrepareCommittedLevel(store_, level);
        rt_ = std::make_unique<engine::Runtime>();
        ok_ = static_cast<bool>(engine::SceneManager::LoadScene("Shell"));
        // The shell brings the level on its first frames; its cameras go as it comes.
        for (int frame = 0; frame < static_cast<int>(0.5f / kDt + 0.5f); ++frame) {
            Step();
            for (engine::Camera* c : engine::FindObjectsOfType<engine::Camera>())
                c->SetEnabled(false);
        }
        ok_ =
            ok_ && game::GameScript::Instance.Get() && engine::SceneManager::GetSceneByName(level);
        // The player taps PLAY: the stick steers only once the start screen is gone.
        if (auto* ui = engine::FindObjectOfType<game::GameUI>(); ui && ui->play)
            ui->play->onClick.Invoke();
        Step();
    }
    ~LevelScenario() {
        engine::Input::SetGamepad(false, {0, 0});
        rt_.reset();
        engine::SceneManager::ClearSources();
        game::SceneLoader::SetFirstSceneOverride("");
        game::SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        game::FogBackends::SetSetting(game::FogBackendSetting::Auto);
        engine::Log::SetStderr(true);
    }
    LevelScenario(const LevelScenario&) = delete;
    LevelScenario& operator=(const LevelScenario&) = delete;

    bool ok() const { return ok_; }
    // The back end the level's fog runs on; nullopt without a fog manager.
    std::optional<game::FogBackend> fogBackend() const {
        game::FogOfWarManager* fog = game::FogOfWarManager::INSTANCE.Get();
        return fog ? std::optional<game::FogBackend>(fog->backend()) : std::nullopt;
    }
    void Run(float seconds) { rt_->Run(static_cast<int>(seconds / kDt + 0.5f), kDt); }
    void Step() { rt_->Step(kDt); }

    game::Player* player() const { return game::Player::Instance.Get(); }
    game::Zorelle* zorelle() const { return game::Zorelle::OfLevel(); }
    std::vector<game::Monster*> monsters() const {
        return engine::FindObjectsOfType<game::Monster>();
    }
    std::vector<Doorway> doorways() const {
        std::vector<Doorway> out;
        for (game::Door* d : engine::FindObjectsOfType<game::Door>()) {
            if (!d->doorCollider1 || !d->doorCollider2) continue;
            const Vec3 a = d->doorCollider1->transform().position();
            const Vec3 b = d->doorCollider2->transform().position();
            Vec3 across = a - b;
            across.y = 0;
            Doorway w{d, (a + b) * 0.5f, glm::normalize(across)};
            w.middle.y = 0;
            out.push_back(w);
        }
        return out;
    }
    std::vector<game::BlockItem*> crates() const {
        return engine::FindObjectsOfType<game::BlockItem>();
    }

    // The stick held from now on, world x and z (zero lets go).
    static void Hold(const engine::Vec2& stick) { engine::Input::SetGamepad(true, stick); }

    // The player's body put at `at`, standing still.
    void PutPlayer(const Vec3& at) {
        game::Player* p = player();
        if (!p) return;
        p->transform().SetPosition(at);
        if (auto* rb = p->gameObject()->GetComponent<engine::RigidBody>())
            rb->SetVelocity({0, 0, 0});
    }
    // A figure walking on the nav mesh put at `at` (nearest mesh point).
    static bool PutOnMesh(engine::Component& c, const Vec3& at) {
        auto* agent = c.gameObject()->GetComponent<engine::NavMeshAgent>();
        return agent && agent->Warp(at);
    }
    static void PutCrate(game::BlockItem& crate, const Vec3& at) {
        crate.transform().SetPositionAndRotation(at, engine::Quat(1, 0, 0, 0));
        if (auto* rb = crate.gameObject()->GetComponent<engine::RigidBody>())
            rb->SetVelocity({0, 0, 0});
    }

    // The monster stands where it is, facing `yaw` degrees, and does not move
    // or sense until Release: its state Idle with a pause that never ends, its
    // sighting handle held.
    static void Hold(game::Monster& m) {
        m.StopRoutine(m.ItSeePlayer);
        m.ItSeePlayer = engine::RoutineHandle(~0ull);
        m._timeMustStay = 1e9f;
        m._timeStay = 0;
        m.SetState(game::MonsterState::Idle);
        if (auto* agent = m._agent.Get()) agent->ResetPath();
    }
    // Lets the monster sense again (its state unchanged).
    static void Release(game::Monster& m) { m.ItSeePlayer.Reset(); }

    // A point of the floor where the player's body fits: no "Block" collider
    // within its capsule.
    static bool Fits(const Vec3& at) {
        const uint32_t block = engine::Layers::GetMask({"Block"});
        return engine::Physics::OverlapSphere(at + Vec3{0, 0.5f, 0}, 0.45f, block).empty() &&
               engine::Physics::OverlapSphere(at + Vec3{0, 1.4f, 0}, 0.45f, block).empty();
    }

  private:
    engine::MemoryPreferenceStore store_;
    std::unique_ptr<engine::Runtime> rt_;
    bool ok_ = false;
};

}  // namespace scenario
