#pragma once
// A tiny level for the character tests: a 60 m floor on "Ground" with a nav
// mesh, a separate 10 m island far off (reachable by no path), a level
// controller that plays, a skin list of two code-made skins held by a stand-in
// shell, and a joystick whose input the test holds directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animation_library.h"
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/nav/nav_mesh_surface.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/serial/asset_library.h"
#include "engine/serial/template_library.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/characters/agent.h"
#include "game/characters/anim_data.h"
#include "game/characters/player.h"
#include "game/characters/skin.h"
#include "game/characters/skin_storage.h"
#include "game/characters/stickmen.h"
#include "game/characters/zorelle.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/main_script.h"
#include "game/ui/joystick.h"
#include "game/world/game_script.h"
#include "game/world/room.h"

namespace chartest {

using engine::GameObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kDt = 0.02f;
// Where the island lies; no path leads there from the main floor.
inline constexpr Vec3 kIsland{100, 0, 0};

// A joystick the test steers by setting its input (no canvas, no pointer).
class HeldStick : public game::Joystick {
  public:
    void Start() override {}
    void Hold(Vec2 v) { input = v; }
};

// Animation content made in code, so these tests do not depend on the
// authored clips: one still pose, a player controller blending on
// "MoveSpeed", a rig controller with one state per behaviour state.
inline void AddTestAnimations() {
    using engine::Json;
    std::string error;
    auto pose =
        engine::ParseClip(Json::parse(R"({"name": "T_Pose", "length": 1, "bones": {}})"), error);
    ASSERT_TRUE(pose) << error;
    engine::AnimationLibrary::AddClip(pose);
    auto clips = [](std::string_view n) { return engine::AnimationLibrary::FindClip(n); };
    auto player = engine::ParseController(
        Json::parse(R"({"name": "T_Player", "defaultState": "Move", "parameters": {"MoveSpeed": 0},
            "states": [{"name": "Move", "blend": {"parameter": "MoveSpeed", "motions": [
                {"clip": "T_Pose", "threshold": 0}, {"clip": "T_Pose", "threshold": 8}]}}]})"),
        clips, error);
    ASSERT_TRUE(player) << error;
    engine::AnimationLibrary::AddController(player);
    Json states = Json::array();
    for (const char* s : {"Idle", "Walk", "Run", "Dance", "Attack", "Scream", "Leg", "Hit_Door"})
        states.push_back({{"name", s}, {"clip", "T_Pose"}});
    auto rig = engine::ParseController(
        Json{{"name", "T_Stickman"}, {"defaultState", "Idle"}, {"states", states}}, clips, error);
    ASSERT_TRUE(rig) << error;
    engine::AnimationLibrary::AddController(rig);
}

class CharacterWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        AddTestAnimations();
        scene = engine::SceneManager::CreateScene("T");
        Floor("Floor", {0, 0, 0}, 60);
        Floor("Island", kIsland, 10);
        scene->CreateObject("Navigation")->AddComponent<engine::NavMeshSurface>();
        level = scene->CreateObject("Level")->AddComponent<game::GameScript>();
        MakeSkinList();
        map = MakeAnimMap();
    }
    void TearDown() override {
        game::MainScript::Instance.Reset();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    void Floor(const char* name, Vec3 centre, float size) {
        GameObject* f = scene->CreateObject(name);
        f->SetLayer(engine::Layers::NameToLayer("Ground"));
        f->transform().SetPosition(centre + Vec3(0, -0.1f, 0));
        f->AddComponent<engine::BoxCollider>()->SetSize({size, 0.2f, size});
    }

    // Two skins (SkinId 10 and 11) in a skin list held by a stand-in shell
    // that never wakes (the real shell would start loading levels).
    void MakeSkinList() {
        auto storage = std::make_unique<game::SkinStorage>();
        for (int i = 0; i < 2; ++i) {
            const std::string name = "TestSkin" + std::to_string(i);
            auto root = std::make_unique<GameObject>(name);
            root->AddComponent<game::Skin>()->SkinId = 10 + i;
            root->AddComponent<engine::Animator>()->SetControllerName("T_Player");
            GameObject* t = engine::TemplateLibrary::Current().Add(name, std::move(root));
            game::SkinData d;
            d.SkinId = i;
            d.hand = t->GetComponent<game::Skin>();
            storage->skinsData.push_back(d);
        }
        auto* skins = static_cast<game::SkinStorage*>(
            engine::AssetLibrary::Current().Add("TestSkins", std::move(storage)));
        GameObject* shell = scene->CreateObject("Shell");
        shell->SetActive(false);
        auto* main = shell->AddComponent<game::MainScript>();
        main->skinStorage = skins;
        game::MainScript::Instance = main;
    }

    game::AnimData* MakeAnimMap() {
        auto data = std::make_unique<game::AnimData>();
        using S = game::StickmanState;
        for (S s : {S::Idle, S::Walk, S::Run, S::Dance, S::Attack, S::Scream, S::Leg})
            data->animStates.push_back({s, game::ToString(s)});
        return static_cast<game::AnimData*>(
            engine::AssetLibrary::Current().Add("TestAnimMap", std::move(data)));
    }

    HeldStick* MakeStick() {
        GameObject* o = scene->CreateObject("Joystick");
        return o->AddComponent<HeldStick>();
    }

    // The player standing on the floor at `feet`, wearing a placeholder skin
    // (offset a little from its origin) until its first frame dresses it.
    game::Player* MakePlayer(Vec3 feet, bool kinematic = false) {
        GameObject* o = scene->CreateObject("Player");
        o->SetActive(false);
        o->SetLayer(engine::Layers::NameToLayer("Hand"));
        o->transform().SetPosition(feet);
        auto* rb = o->AddComponent<engine::RigidBody>();
        rb->SetMass(60);
        rb->SetIsKinematic(kinematic);
        rb->SetConstraints(engine::RigidbodyConstraints::FreezeRotationX |
                           engine::RigidbodyConstraints::FreezeRotationZ);
        auto* col = o->AddComponent<engine::CapsuleCollider>();
        col->SetCenter({0, 0.95f, 0});
        col->SetRadius(0.35f);
        col->SetHeight(1.9f);
        GameObject* skin = o->CreateChild("Skin");
        skin->transform().SetLocalPosition({0, 0.02f, 0.1f});
        auto* p = o->AddComponent<game::Player>();
        p->skin = skin->AddComponent<game::Skin>();
        GameObject* dust = o->CreateChild("RunDust");
        p->runEff = dust->AddComponent<engine::ParticleSystem>();
        p->runEff->settings().playOnAwake = false;
        o->SetActive(true);
        return p;
    }

    // A figure on a mover: nav agent, Agent and a rig on its "Model" child.
    GameObject* MakeFigure(const char* name, Vec3 feet) {
        GameObject* o = scene->CreateObject(name);
        o->SetActive(false);
        o->transform().SetPosition(feet);
        auto* nav = o->AddComponent<engine::NavMeshAgent>();
        nav->SetAcceleration(100);
        nav->SetAngularSpeed(720);
        nav->SetRadius(0.4f);
        auto* agent = o->AddComponent<game::Agent>();
        GameObject* model = o->CreateChild("Model");
        auto* anim = model->AddComponent<engine::Animator>();
        anim->SetControllerName("T_Stickman");
        auto* rig = model->AddComponent<game::Stickmen>();
        rig->animator = anim;
        rig->animData = map;
        agent->stickmen = rig;
        return o;
    }
    game::Agent* MakeMover(Vec3 feet) {
        GameObject* o = MakeFigure("Mover", feet);
        o->SetActive(true);
        return o->GetComponent<game::Agent>();
    }
    game::Zorelle* MakeZorelle(Vec3 feet) {
        GameObject* o = MakeFigure("Zorelle", feet);
        auto* z = o->AddComponent<game::Zorelle>();
        auto* dust = o->CreateChild("RunDust")->AddComponent<engine::ParticleSystem>();
        dust->settings().playOnAwake = false;
        z->runEff.emplace_back(dust);
        o->SetActive(true);
        return z;
    }

    game::Room* MakeRoom(const char* name, Vec3 at) {
        GameObject* o = scene->CreateObject(name);
        o->transform().SetPosition(at);
        return o->AddComponent<game::Room>();
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i) rt.Step(kDt);
    }

    // The floor height the nav mesh puts a figure at (its cells round the
    // floor's top), found with a probe agent.
    float MeshHeightAt(Vec3 p) {
        GameObject* probe = scene->CreateObject("Probe");
        probe->transform().SetPosition(p);
        probe->AddComponent<engine::NavMeshAgent>();
        Steps(2);
        const float y = probe->transform().position().y;
        engine::Destroy(probe);
        Steps(1);
        return y;
    }

    engine::MemoryPreferenceStore store;
    engine::LogCapture log;
    engine::Runtime rt;
    engine::Scene* scene = nullptr;
    game::GameScript* level = nullptr;
    game::AnimData* map = nullptr;
};

inline float Horizontal(Vec3 v) {
    return glm::length(Vec2(v.x, v.z));
}

}  // namespace chartest
