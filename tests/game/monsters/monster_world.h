#pragma once
// Tiny worlds for the monster tests: a 60 m floor with a nav mesh, a level
// controller that plays, rooms and walls made in code, the player and the
// companion from their content templates (the player dressed from a stand-in
// shell's skin list), monsters from the Monster_M_* templates, and a door on a
// hinge with its two volumes. Sound requests and level ends are recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_obstacle.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/rigidbody.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/audio/sound_manager.h"
#include "game/camera/game_camera.h"
#include "game/characters/monster.h"
#include "game/characters/player.h"
#include "game/characters/skin_storage.h"
#include "game/characters/zorelle.h"
#include "game/effects/effects_manager.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/main_script.h"
#include "game/ui/game_ui.h"
#include "game/world/block_item.h"
#include "game/world/door.h"
#include "game/world/door_collider.h"
#include "game/world/game_script.h"
#include "game/world/room.h"

namespace montest {

using engine::GameObject;
using engine::Vec3;

constexpr float kDt = 0.02f;

inline int Layer(const char* name) {
    return engine::Layers::NameToLayer(name);
}

// A door as the level builder makes one, hinged at `hinge` with its leaf
// running 2.3 m along +X and swinging about world up; volume 1 lies on the -Z
// side, volume 2 on the +Z side.
struct TestDoor {
    GameObject* root = nullptr;
    game::Door* door = nullptr;
    game::DoorCollider* v1 = nullptr;
    game::DoorCollider* v2 = nullptr;
    Vec3 Middle() const { return root->transform().position() + Vec3{1.15f, 0, 0}; }
};

class MonsterWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        scene = engine::SceneManager::CreateScene("T");
        engine::SceneManager::SetActiveScene(scene);
        level = scene->CreateObject("Level")->AddComponent<game::GameScript>();
        GameObject* floor = scene->CreateObject("Floor");
        floor->SetLayer(Layer("Ground"));
        floor->transform().SetPosition({0, -0.1f, 0});
        floor->AddComponent<engine::BoxCollider>()->SetSize({60, 0.2f, 60});
        scene->CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
        MakeShell();
        game::SoundManager::PlaySomeSoundOnce().Add(
            this, [this](game::SoundType t) { once.push_back(t); });
        game::SoundManager::PlaySomeSoundContinuous().Add(
            this, [this](game::SoundType t, std::function<bool()>) { continuous.push_back(t); });
        game::SoundManager::StopSomeSoundNow().Add(
            this, [this](game::SoundType t) { stopped.push_back(t); });
        game::GameScript::OnFinishGame.Add(this, [this] { ++finishes; });
    }
    void TearDown() override {
        game::SoundManager::PlaySomeSoundOnce().RemoveAllOf(this);
        game::SoundManager::PlaySomeSoundContinuous().RemoveAllOf(this);
        game::SoundManager::StopSomeSoundNow().RemoveAllOf(this);
        game::GameScript::OnFinishGame.RemoveAllOf(this);
        game::EffectsManager::OnPlay().RemoveAllOf(this);
        game::MainScript::Instance.Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // A shell that never wakes, holding the content's skin list for the player.
    void MakeShell() {
        GameObject* shell = scene->CreateObject("Shell");
        shell->SetActive(false);
        auto* main = shell->AddComponent<game::MainScript>();
        main->skinStorage = engine::AssetLibrary::Current().Load<game::SkinStorage>("SkinStorage");
        game::MainScript::Instance = main;
    }

    GameObject* Spawn(const char* tmpl, Vec3 at, float yaw = 0, const char* name = nullptr) {
        std::string error;
        GameObject* t = engine::TemplateLibrary::Current().Load(tmpl, &error);
        EXPECT_NE(t, nullptr) << tmpl << ": " << error;
        if (!t) return nullptr;
        GameObject* o = engine::Instantiate(*t, at, engine::math::Euler({0, yaw, 0}));
        if (name) o->SetName(name);
        return o;
    }
    game::Player* MakePlayer(Vec3 at) { return Spawn("Player", at)->GetComponent<game::Player>(); }
    game::Zorelle* MakeZorelle(Vec3 at) {
        auto* z = Spawn("Zorelle", at)->GetComponent<game::Zorelle>();
        level->zorelle = z;
        return z;
    }
    game::Monster* MakeMonster(Vec3 at, float yaw = 0, const char* tmpl = "Monster_M_1") {
        return Spawn(tmpl, at, yaw)->GetComponent<game::Monster>();
    }

    // The level's camera and interface, bare: enough for cut-aways and flashes.
    game::GameCamera* MakeCamera() {
        GameObject* o = scene->CreateObject("GameCamera");
        auto* cam = o->AddComponent<game::GameCamera>();
        level->gameCamera = cam;
        return cam;
    }

    game::Room* MakeRoom(const std::string& name, Vec3 centre, float size = 10) {
        GameObject* o = scene->CreateObject(name);
        o->SetLayer(Layer("Trigger"));
        o->transform().SetPosition(centre);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetCenter({0, 1.5f, 0});
        box->SetSize({size, 3, size});
        return o->AddComponent<game::Room>();
    }

    // A static wall on "Block": the nav mesh goes round it and sight stops at it.
    GameObject* MakeWall(const std::string& name, Vec3 centre, Vec3 size) {
        GameObject* o = scene->CreateObject(name);
        o->SetLayer(Layer("Block"));
        o->transform().SetPosition(centre + Vec3{0, size.y / 2, 0});
        o->AddComponent<engine::BoxCollider>()->SetSize(size);
        return o;
    }

    // A leaf on a hinge at `hinge` (its leaf along +X, closed across Z), with
    // the two volumes 1.5 m deep on either side of the doorway. `dynamic`
    // false leaves the leaf without a body (for tests that set its angle).
    TestDoor MakeDoor(Vec3 hinge, bool dynamic = true) {
        TestDoor d;
        d.root = scene->CreateObject("Door");
        d.root->transform().SetPosition(hinge);
        // Local X turned to world up: the swing is the leaf's local x angle.
        d.root->transform().SetRotation(engine::math::Euler({0, 0, 90}));
        GameObject* leaf = d.root->CreateChild("Leaf");
        leaf->SetActive(false);
        leaf->SetLayer(Layer("Block"));
        const engine::Quat inv = glm::inverse(d.root->transform().rotation());
        const Vec3 mid = inv * Vec3{1.15f, 1.2f, 0};
        const Vec3 size = glm::abs(inv * Vec3{2.3f, 2.35f, 0.08f});
        if (dynamic) {
            auto* rb = leaf->AddComponent<engine::RigidBody>();
            rb->SetMass(8);
            rb->SetAngularDrag(1);
            auto* hingeJoint = leaf->AddComponent<engine::HingeJoint>();
            hingeJoint->SetAxis({1, 0, 0});
            hingeJoint->SetUseLimits(true);
            hingeJoint->SetLimits({-100, 100});
            hingeJoint->SetUseSpring(true);
            hingeJoint->SetSpring({25, 6, 0});
        }
        auto* box = leaf->AddComponent<engine::BoxCollider>();
        box->SetCenter(mid);
        box->SetSize(size);
        auto* obstacle = leaf->AddComponent<engine::NavMeshObstacle>();
        obstacle->SetCenter(mid);
        obstacle->SetSize(size);
        obstacle->SetEnabled(false);
        d.door = leaf->AddComponent<game::Door>();
        d.v1 = Volume(hinge + Vec3{1.15f, 0, -0.9f}, "Volume_1");
        d.v2 = Volume(hinge + Vec3{1.15f, 0, 0.9f}, "Volume_2");
        d.door->doorCollider1 = d.v1;
        d.door->doorCollider2 = d.v2;
        leaf->SetActive(true);
        return d;
    }
    game::DoorCollider* Volume(Vec3 centre, const char* name) {
        GameObject* o = scene->CreateObject(name);
        o->SetLayer(Layer("Trigger"));
        o->transform().SetPosition(centre);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetCenter({0, 1.2f, 0});
        box->SetSize({2.3f, 2.4f, 1.6f});
        return o->AddComponent<game::DoorCollider>();
    }

    // A crate as the builder makes one: a 1.2 m box body on "Block".
    game::BlockItem* MakeCrate(Vec3 at) {
        GameObject* o = scene->CreateObject("Crate");
        o->SetLayer(Layer("Block"));
        o->transform().SetPosition(at + Vec3{0, 0.6f, 0});
        o->transform().SetLocalScale({1.2f, 1.2f, 1.2f});
        auto* rb = o->AddComponent<engine::RigidBody>();
        rb->SetMass(20);
        rb->SetDrag(1);
        o->AddComponent<engine::BoxCollider>();
        return o->AddComponent<game::BlockItem>();
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Step(kDt);
    }
    // Frames that cover `seconds` of game time.
    void Run(float seconds) { Steps(static_cast<int>(seconds / kDt + 0.5f)); }

    int Count(const std::vector<game::SoundType>& v, game::SoundType t) const {
        return static_cast<int>(std::count(v.begin(), v.end(), t));
    }

    engine::MemoryPreferenceStore store;
    engine::LogCapture log;
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    game::GameScript* level = nullptr;
    std::vector<game::SoundType> once, continuous, stopped;
    int finishes = 0;
};

}  // namespace montest
