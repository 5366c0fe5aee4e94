/*
 * Supplies the pieces the physics tests share: the World fixture with a runtime and an empty
 * scene, and helpers that put boxes, balls and doors into it. Box and Ball give an object a
 * collider only, which leaves it static; Body then makes it move. MakeDoor combines these with a
 * hinge, and TriggerLog records trigger reports as text. Time advances only when a test steps the
 * runtime, usually through Steps.
 */
#pragma once
// Tiny physics worlds built in code for the physics tests.

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"

namespace physics_test {

using namespace engine;

// Writes every trigger report it gets as "<tag>.<Enter|Stay|Exit>.<other object>".
struct TriggerLog : Component {
    // Not owned. Reports are dropped while it is null, so set it back to null before the vector it
    // points to is destroyed.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void OnTriggerEnter(Collider& c) override { Add("Enter", c); }
    void OnTriggerStay(Collider& c) override { Add("Stay", c); }
    void OnTriggerExit(Collider& c) override { Add("Exit", c); }
    void Add(const char* what, Collider& c) {
        if (log) log->push_back(tag + "." + what + "." + c.gameObject()->name());
    }
};

// The position is the box's centre and the size its full edge lengths.
inline GameObject* Box(Scene& s, const std::string& name, const Vec3& pos, const Vec3& size,
                       const char* layer = "Default", bool trigger = false) {
    GameObject* o = s.CreateObject(name);
    o->transform().SetPosition(pos);
    // A negative lookup result is raised to 0, so the object still lands on a valid layer.
    o->SetLayer(std::max(Layers::NameToLayer(layer), 0));
    auto* c = o->AddComponent<BoxCollider>();
    c->SetSize(size);
    c->SetIsTrigger(trigger);
    return o;
}

inline GameObject* Ball(Scene& s, const std::string& name, const Vec3& pos, float radius,
                        const char* layer = "Default") {
    GameObject* o = s.CreateObject(name);
    o->transform().SetPosition(pos);
    o->SetLayer(std::max(Layers::NameToLayer(layer), 0));
    o->AddComponent<SphereCollider>()->SetRadius(radius);
    return o;
}

inline RigidBody* Body(GameObject* o, float mass = 1, bool gravity = true) {
    auto* rb = o->AddComponent<RigidBody>();
    rb->SetMass(mass);
    rb->SetUseGravity(gravity);
    return rb;
}

// A door leaf 1 m wide, 2 m high, 0.1 m thick in the plane z = pos.z, hinged on
// its left edge (x = pos.x) about +Y, spring toward 0 degrees.
struct Door {
    GameObject* go;
    RigidBody* rb;
    HingeJoint* hinge;
};
inline Door MakeDoor(Scene& s, const Vec3& pos, const std::string& name = "Door") {
    // pos is the bottom of the hinge edge, so the leaf's centre lies half a width and half a
    // height from it. For pos (0, 0, 3) the centre is (0.5, 1, 3), and the anchor at local x =
    // -0.5 falls back on x = 0.
    GameObject* o = Box(s, name, pos + Vec3(0.5f, 1.0f, 0), {1.0f, 2.0f, 0.1f}, "Block");
    RigidBody* rb = Body(o, 10, false);
    rb->SetAngularDrag(0.5f);
    auto* h = o->AddComponent<HingeJoint>();
    h->SetAnchor({-0.5f, 0, 0});
    h->SetAxis({0, 1, 0});
    h->SetUseLimits(true);
    h->SetLimits({-100, 100});
    h->SetUseSpring(true);
    h->SetSpring({40, 8, 0});
    return {o, rb, h};
}

class World : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetStderr(false);
        // Loaded before any object is made, because Box and Ball look layers up by name.
        ASSERT_TRUE(Layers::LoadTable(ZR_CONTENT_DIR "/layers.json"));
        scene = SceneManager::CreateScene("T");
    }
    // A fixture that overrides this must call it as well, or logging to stderr stays off for later
    // tests.
    void TearDown() override { Log::SetStderr(true); }
    void Steps(int n) {
        // A 0.02 s frame runs exactly one physics step, so n counts both.
        for (int i = 0; i < n; ++i) rt.Step(0.02f);
    }

    // As a member, the runtime exists before SetUp creates the scene and outlives TearDown.
    Runtime rt;
    Scene* scene = nullptr;
};

}  // namespace physics_test
