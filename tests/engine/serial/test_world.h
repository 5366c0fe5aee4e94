/*
 * Supplies the serial tests with reflected components and one asset, whose fields span plain
 * values, strings, math types, lists and references to objects, components and assets. Each
 * Reflect hands the fields to a Reflector under fixed names, and RegisterTypes enters the classes
 * in the registries. SerialTest does that registration and the scene source setup before a test
 * body runs, and its Load takes a scene by name through SceneManager.
 */
#pragma once
// Tiny component and asset types for the serial tests, and a fixture that points
// the content root at tests/engine/serial/data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/serial/asset.h"
#include "engine/serial/content.h"
#include "engine/serial/scene_file.h"

namespace serial_test {

using namespace engine;

class Tag : public Component {
  public:
    std::string value;
    int count = 0;
    void Reflect(Reflector& r) override {
        r.Field("value", value);
        r.Field("count", count);
    }
};

// Holds references out of an asset: fallback can point to another asset of this same class, and
// coin to a GameObject.
class Settings : public Asset {
  public:
    float gravity = 9.81f;
    std::vector<std::string> skins;
    Ref<Settings> fallback;
    Ref<GameObject> coin;
    void Reflect(Reflector& r) override {
        r.Field("gravity", gravity);
        r.Field("skins", skins);
        r.Field("fallback", fallback);
        r.Field("coin", coin);
    }
};

class Hinge : public Component {
  public:
    float angle = 0;
    Ref<GameObject> leaf;
    Ref<Tag> handle;
    Ref<Settings> settings;
    void Reflect(Reflector& r) override {
        r.Field("angle", angle);
        r.Field("leaf", leaf);
        r.Field("handle", handle);
        r.Field("settings", settings);
    }
};

// Several defaults are not zero (speed 1, clockwise true, label "spinner"), so a field that was
// never read differs from one that was read as zero.
class Spinner : public Component {
  public:
    float speed = 1;
    int turns = 0;
    bool clockwise = true;
    std::string label = "spinner";
    Vec3 axis{0, 1, 0};
    Color tint;
    Quat tilt{1, 0, 0, 0};
    Ref<GameObject> target;
    Ref<Spinner> partner;
    Ref<Tag> tag;
    Ref<GameObject> prefab;
    Ref<Settings> settings;
    std::vector<Ref<GameObject>> route;
    void Reflect(Reflector& r) override {
        r.Field("speed", speed);
        r.Field("turns", turns);
        r.Field("clockwise", clockwise);
        r.Field("label", label);
        r.Field("axis", axis);
        r.Field("tint", tint);
        r.Field("tilt", tilt);
        r.Field("target", target);
        r.Field("partner", partner);
        r.Field("tag", tag);
        r.Field("prefab", prefab);
        r.Field("settings", settings);
        r.Field("route", route);
    }
};

// SetUp calls this for each test, so the registries see the same names registered repeatedly
// within one process.
inline void RegisterTypes() {
    TypeRegistry::Register<Tag>("Tag");
    TypeRegistry::Register<Hinge>("Hinge");
    TypeRegistry::Register<Spinner>("Spinner");
    AssetRegistry::Register<Settings>("Settings");
}

inline const char* kData = ZR_SERIAL_TEST_DATA;

class SerialTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterTypes();
        Content::SetRoot(kData);
        // The clear has to come before the install, or it would take away the source just
        // installed.
        SceneManager::ClearSources();
        serial::InstallContentScenes();
    }
    void TearDown() override { SceneManager::ClearSources(); }

    // Loads a content scene and activates it (one frame).
    Scene* Load(const std::string& name) {
        // A failed load is recorded but does not stop here: the frame still runs and the caller
        // gets whatever scene the result holds.
        SceneLoadResult r = SceneManager::LoadScene(name);
        EXPECT_TRUE(r) << r.error;
        rt.Step(0.02f);
        return r.scene;
    }

    Runtime rt;
};

}  // namespace serial_test
