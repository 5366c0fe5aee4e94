#pragma once
// Tiny worlds for the world tests: a level controller in a scene built in
// code, rooms with trigger volumes, and bodies the test teleports into them.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/ui/ui_types.h"
#include "game/world/game_script.h"
#include "game/world/room.h"

namespace worldtest {

using engine::GameObject;
using engine::Vec3;

class World : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        game::RegisterGameTypes();
        game::RegisterUITypes();  // the joysticks of the level interface
        engine::PlayerPrefs::SetStore(&store);
        game::SLS::ResetForTests();
        ASSERT_TRUE(engine::Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        scene = engine::SceneManager::CreateScene("T");
        level = scene->CreateObject("Level")->AddComponent<game::GameScript>();
    }
    void TearDown() override {
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }

    // A room of `size` metres centred at `centre`, its volume 3 m high.
    game::Room* AddRoom(const std::string& name, Vec3 centre, float size = 10) {
        GameObject* o = scene->CreateObject(name);
        o->transform().SetPosition(centre);
        auto* box = o->AddComponent<engine::BoxCollider>();
        box->SetIsTrigger(true);
        box->SetCenter({0, 1.5f, 0});
        box->SetSize({size, 3, size});
        return o->AddComponent<game::Room>();
    }

    // A kinematic capsule body the test moves by teleporting it.
    GameObject* AddBody(const std::string& name, Vec3 at) {
        GameObject* o = scene->CreateObject(name);
        o->transform().SetPosition(at);
        auto* rb = o->AddComponent<engine::RigidBody>();
        rb->SetIsKinematic(true);
        rb->SetUseGravity(false);
        auto* c = o->AddComponent<engine::CapsuleCollider>();
        c->SetCenter({0, 1, 0});
        c->SetRadius(0.4f);
        c->SetHeight(1.8f);
        return o;
    }

    void Step(int frames = 1, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) rt.Step(dt);
    }

    engine::Runtime rt;
    engine::MemoryPreferenceStore store;
    engine::Scene* scene = nullptr;
    game::GameScript* level = nullptr;
};

}  // namespace worldtest
