// The joystick's OnUseStart and OnUseEnd bound in a scene file: a touch makes
// the bound calls, an unknown action is reported, a malformed call refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/platform/input.h"
#include "engine/serial/scene_file.h"
#include "game/shell/game_boot.h"
#include "game/ui/fps.h"
#include "game/ui/ui_types.h"

using engine::Input;
using engine::PointerPhase;

namespace {

// A joystick in the middle of a 1280 x 720 screen whose two events step a
// frame-rate display, bound by `start` and `end` (JSON lists).
std::string SceneText(const std::string& start, const std::string& end) {
    // The two lists are pasted in as they are, without quotes, so each must be a complete JSON
    // value; this also lets a test put a malformed call into an otherwise good scene. The
    // reference resolution equals the screen size, so the joystick covers 400 x 400 pixels. The
    // display starts inactive, which gives the first step something visible to do.
    return R"({"objects": [
  {"name": "Canvas", "components": [
     {"type": "RectTransform", "sizeDelta": [1280, 720]},
     {"type": "Canvas", "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}],
   "children": [
     {"name": "Joystick", "components": [
        {"type": "RectTransform", "sizeDelta": [400, 400]},
        {"type": "Image", "color": "#ffffff00"},
        {"type": "FixedJoystick", "background": "Canvas/Joystick/Background",
         "handle": "Canvas/Joystick/Background/Handle", "OnUseStart": )" +
           start + R"(, "OnUseEnd": )" + end + R"(}],
      "children": [
        {"name": "Background", "components": [
           {"type": "RectTransform", "sizeDelta": [200, 200]}, {"type": "Image"}],
         "children": [
           {"name": "Handle", "components": [
              {"type": "RectTransform", "sizeDelta": [80, 80]}, {"type": "Image"}]}]}]}]},
  {"name": "Fps", "components": [{"type": "FPSSwitch", "display": "Fps/Display"}],
   "children": [{"name": "Display", "active": false,
                 "components": [{"type": "FPS", "showDetail": false}]}]}]})";
}

// One call: the target is found by object path and component type, and the action by its name.
constexpr const char* kStep = R"([{"target": {"path": "Fps", "component": "FPSSwitch"},
                                   "action": "Step"}])";

// Loads scenes from real files and plays one pointer on them. The runtime is a member, so it
// exists before SetUp and outlives TearDown.
class JoystickBindings : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Log::SetStderr(false);
        // Must come before a load, since the file names components such as FPSSwitch by type name.
        game::RegisterGameTypes();
        Input::Reset();
        Input::SetScreenSize({1280, 720});
    }
    void TearDown() override {
        Input::Reset();
        engine::Log::SetStderr(true);
    }
    // Writes the text to a temporary file, registers a loader for it and loads it. Two frames then
    // pass, whether or not the load worked, so a test's first touch meets a scene that has already
    // run.
    engine::SceneLoadResult Load(const std::string& name, const std::string& text) {
        const std::string path =
            (std::filesystem::temp_directory_path() / ("zr_bindings_" + name + ".json")).string();
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the loader opens it.
        std::ofstream(path) << text;
        // The path is captured by value because the registered loader can outlive this call.
        engine::SceneManager::RegisterScene(name, [path](engine::Scene& s, std::string& e) {
            return engine::serial::LoadSceneFile(path, s, &e);
        });
        auto loaded = engine::SceneManager::LoadScene(name);
        Frame();
        Frame();
        return loaded;
    }
    // Presses or lifts at the screen's centre, where the joystick lies. NewFrame comes first so
    // the event belongs to the frame that Step runs.
    void Pointer(PointerPhase phase) {
        Input::NewFrame();
        Input::PushPointer({0, phase, {640, 360}});
        rt.Step(0.02f);
    }
    void Frame() {
        Input::NewFrame();
        rt.Step(0.02f);
    }
    // Sums up the display in one word. The search has to include inactive objects, as the display
    // starts switched off, and hidden is tested before the detail flag, which says nothing while
    // the display is off.
    static const char* Display() {
        const game::FPS* fps = engine::FindObjectOfType<game::FPS>(true);
        if (!fps) return "none";
        if (!fps->gameObject()->activeInHierarchy()) return "hidden";
        return fps->showDetail ? "detail" : "count";
    }

    engine::Runtime rt;
};

TEST_F(JoystickBindings, ATouchMakesTheCallsBoundToItsStartAndItsEnd) {
    auto loaded = Load("BoundJoystick", SceneText(kStep, kStep));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_STREQ(Display(), "hidden");
    // Each event makes one step: down takes the display from hidden to count, up from count to
    // detail.
    Pointer(PointerPhase::Down);
    EXPECT_STREQ(Display(), "count");
    Pointer(PointerPhase::Up);
    EXPECT_STREQ(Display(), "detail");
}

TEST_F(JoystickBindings, AnActionTheTargetDoesNotOfferIsReportedAndTheOthersStillRun) {
    engine::LogCapture log;
    // The unknown action stands first, so a run that stopped at it would never reach Step.
    const std::string start = R"([{"target": {"path": "Fps", "component": "FPSSwitch"},
                                   "action": "Explode"},
                                  {"target": {"path": "Fps", "component": "FPSSwitch"},
                                   "action": "Step"}])";
    ASSERT_TRUE(Load("UnknownAction", SceneText(start, "[]")));
    Pointer(PointerPhase::Down);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "offers no action 'Explode'"), 1);
    EXPECT_STREQ(Display(), "count");
}

TEST_F(JoystickBindings, AMalformedCallFailsTheLoadAndSaysWhy) {
    // In turn: a call that is not an object, one without a target, and one whose action is a
    // number.
    for (const char* bad :
         {R"(["Step"])", R"([{"action": "Step"}])", R"([{"target": "Fps", "action": 3}])"}) {
        // The text has brackets and quotes that do not suit a file name, so a number from its hash
        // names the scene.
        const std::string name = "BadCall" + std::to_string(std::hash<std::string>{}(bad) % 1000);
        const auto loaded = Load(name, SceneText(bad, "[]"));
        EXPECT_FALSE(loaded) << bad;
        EXPECT_NE(loaded.error.find("OnUseStart"), std::string::npos) << loaded.error;
    }
}

}  // namespace
