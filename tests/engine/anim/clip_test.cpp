/*
 * Feeds inline JSON to ParseClip and ParseController. Bad content must give null and an error text
 * that names the cause; good content must give a clip that loops without a jump, or a controller
 * with its motions in order. Clips reach ParseController through a lookup function, so these tests
 * need neither the library nor content files.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "tests/engine/anim/anim_test_world.h"

using namespace engine;
using namespace animtest;

// Each case breaks one rule. Only a fragment of the message is compared, so its wording may change
// as long as the named field or cause stays in it.
TEST(AnimationClip, MalformedContentIsRejectedNamingTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        {R"({"length": 1})", "no 'name'"},
        {R"({"name": "A", "length": 0})", "'length'"},
        {R"({"name": "A", "interpolation": "bezier"})", "'interpolation'"},
        {R"({"name": "A", "bones": {"Leg": {"rotation": [[0.5, [0,0,0]], [0.2, [0,0,0]]]}}})",
         "do not ascend"},
        {R"({"name": "A", "bones": {"Leg": {"twist": []}}})", "unknown channel 'twist'"},
        {R"({"name": "A", "bones": {"Leg": {"position": [[0, [1, 2]]]}}})", "bone 'Leg'"},
        {R"({"name": "A", "length": 1, "events": [{"time": 2, "name": "Hit"}]})", "outside"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(ParseClip(Json::parse(c.json), error), nullptr) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " gave: " << error;
    }
}

// The keys stop at 0.75 s, so the stretch from -30 back to 0 degrees exists only if the parser
// closes the loop with the first key. Time 1.25 wraps round to the key at 0.25, hence 30 degrees.
TEST(AnimationClip, LoopingTrackIsClosedAndSmoothAcrossItsEnd) {
    std::string error;
    auto clip = ParseClip(Json::parse(R"({"name": "Sway", "length": 1, "loop": true,
        "bones": {"Leg": {"rotation": [[0, [0, 0, 0]], [0.25, [30, 0, 0]], [0.75, [-30, 0, 0]]]}}})"),
                          error);
    ASSERT_NE(clip, nullptr) << error;
    EXPECT_NEAR(PitchOf(clip->Sample(0, 0.999f).rotation), 0.0f, 0.5f);
    EXPECT_NEAR(PitchOf(clip->Sample(0, 1.001f).rotation), 0.0f, 0.5f);
    EXPECT_NEAR(PitchOf(clip->Sample(0, 1.25f).rotation), 30.0f, 0.01f);
    // Approaching the end the leg rises from -30 toward 0; past it, on toward 30.
    EXPECT_LT(PitchOf(clip->Sample(0, 0.98f).rotation), PitchOf(clip->Sample(0, 1.02f).rotation));
}

TEST(AnimatorController, StateNamingAnUnknownClipIsRejected) {
    std::string error;
    // This lookup knows no clip, so any name counts as unknown.
    const auto none = [](std::string_view) { return std::shared_ptr<const AnimationClip>(); };
    EXPECT_EQ(ParseController(
                  Json::parse(R"({"name": "C", "states": [{"name": "Idle", "clip": "Nope"}]})"),
                  none, error),
              nullptr);
    EXPECT_NE(error.find("unknown clip 'Nope'"), std::string::npos) << error;
}

// The JSON lists Run (8) before Idle (0) and has no parameter list. The parser must order motions
// by rising threshold and add "MoveSpeed" itself, as parameter 0.
TEST(AnimatorController, BlendDeclaresItsParameterAndSortsItsMotions) {
    auto idle = LegClip("Idle", 1, true, {{0, 0}});
    auto run = LegClip("Run", 1, true, {{0, 0}});
    const auto clips = [&](std::string_view n) -> std::shared_ptr<const AnimationClip> {
        return n == "Idle" ? idle : n == "Run" ? run : nullptr;
    };
    std::string error;
    auto c = ParseController(Json::parse(R"({"name": "P", "states": [{"name": "Move", "blend":
        {"parameter": "MoveSpeed", "motions": [{"clip": "Run", "threshold": 8},
                                               {"clip": "Idle", "threshold": 0}]}}]})"),
                             clips, error);
    ASSERT_NE(c, nullptr) << error;
    EXPECT_EQ(c->FindParameter("MoveSpeed"), 0);
    EXPECT_EQ(c->states[0].motions[0].clip, idle);
    EXPECT_EQ(c->states[0].motions[1].clip, run);
}
