/*
 * Feeds the frame-rate display frames of chosen length and checks what its three labels read. Each
 * frame updates the per-frame rate and the low and high, and once a second of real time has passed
 * the display writes the frame count and the low-high pair, then starts over. A Display builds its
 * own runtime and scene, so the counts of one test do not reach another.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/ui/text.h"
#include "game/ui/fps.h"

using namespace engine;
using engine::ui::Text;

namespace {
// The labels and showDetail are set while the object is inactive, so the component becomes active
// fully wired.
struct Display {
    Runtime rt;
    game::FPS* fps = nullptr;
    Text* details = nullptr;
    Text* everyFrame = nullptr;
    Text* everySecond = nullptr;

    explicit Display(bool showDetail) {
        Scene* s = SceneManager::CreateScene("Fps");
        GameObject* go = s->CreateObject("FPS");
        go->SetActive(false);
        details = go->CreateChild("Details")->AddComponent<Text>();
        everyFrame = go->CreateChild("EveryFrame")->AddComponent<Text>();
        everySecond = go->CreateChild("EverySecond")->AddComponent<Text>();
        fps = go->AddComponent<game::FPS>();
        fps->showDetail = showDetail;
        fps->detailsText = details;
        fps->everyFrameText = everyFrame;
        fps->everySecondText = everySecond;
        go->SetActive(true);
    }
};
}  // namespace

TEST(FrameRateDisplay, FiftyFramesOfTwentyMillisecondsReadFifty) {
    Display d(true);
    d.rt.Run(50, 0.02f);
    EXPECT_EQ(d.everySecond->text(), "50");
    EXPECT_EQ(d.everyFrame->text(), "50");
    EXPECT_EQ(d.details->text(), "50 50");
    EXPECT_EQ(d.fps->frames, 0);
    // -1 marks a low or high with no frame measured yet, the state each new second starts from.
    EXPECT_EQ(d.fps->minDelta, -1);
    EXPECT_EQ(d.fps->maxDelta, -1);
}

TEST(FrameRateDisplay, PerFrameRatesAreTruncatedSinglePrecisionReciprocals) {
    struct Case {
        float dt;
        const char* reads;
    };
    // Rates are cut, not rounded: 1 / 0.021 is 47.6 and reads 47. For 1/60 the float reciprocal
    // lands just below 60, hence 59.
    const Case cases[] = {{0.021f, "47"}, {1.0f / 60.0f, "59"}, {0.02f, "50"}, {0.5f, "2"}};
    for (const Case& c : cases) {
        Display d(true);
        d.rt.Step(c.dt);
        EXPECT_EQ(d.everyFrame->text(), c.reads) << c.dt;
    }
}

TEST(FrameRateDisplay, LowAndHighOfTheSecondAreReportedTogether) {
    Display d(true);
    d.rt.Step(0.021f);           // 47
    d.rt.Run(30, 1.0f / 60.0f);  // 59
    d.rt.Step(0.01f);            // 100
    d.rt.Run(23, 0.02f);         // 50
    EXPECT_EQ(d.details->text(), "") << "0.991 s of real time so far";
    // This frame takes the total to 1.011 s and closes the second with 1 + 30 + 1 + 23 + 1 = 56
    // frames.
    d.rt.Step(0.02f);
    EXPECT_EQ(d.details->text(), "47 100");
    EXPECT_EQ(d.everySecond->text(), "56");
}

TEST(FrameRateDisplay, WithoutDetailOnlyTheFrameCountChanges) {
    Display d(false);
    EXPECT_FALSE(d.details->gameObject()->activeSelf());
    EXPECT_FALSE(d.everyFrame->gameObject()->activeSelf());
    EXPECT_TRUE(d.everySecond->gameObject()->activeSelf());
    d.rt.Run(50, 0.02f);
    EXPECT_EQ(d.everySecond->text(), "50");
    EXPECT_EQ(d.everyFrame->text(), "");
    EXPECT_EQ(d.details->text(), "");
    EXPECT_FALSE(d.details->gameObject()->activeSelf());
}

TEST(FrameRateDisplay, ReEnablingStartsOneNewLoopAndKeepsTheCount) {
    Display d(true);
    d.rt.Run(10, 0.02f);
    d.fps->SetEnabled(false);
    d.rt.Run(5, 0.02f);  // not counted while disabled
    d.fps->SetEnabled(true);
    d.rt.Run(49, 0.02f);
    EXPECT_EQ(d.everySecond->text(), "") << "the new loop's second is not over";
    d.rt.Step(0.02f);
    // The 10 frames from before the pause are kept and 50 are added, while the 5 in between are
    // missing.
    EXPECT_EQ(d.everySecond->text(), "60");
    d.rt.Run(50, 0.02f);
    // A plain 50 shows that only one loop is counting after the restart.
    EXPECT_EQ(d.everySecond->text(), "50");
}

TEST(FrameRateDisplay, AFrameOfZeroGameTimeLeavesTheRatesAlone) {
    Display d(true);
    d.rt.Step(0.02f);
    Time::SetTimeScale(0);
    d.rt.Step(0.02f);
    Time::SetTimeScale(1);
    EXPECT_EQ(d.everyFrame->text(), "50");
    EXPECT_EQ(d.fps->minDelta, 50);
    // The frame still counts, but with no game time it has no rate, so the low stays at 50 and
    // does not drop.
    EXPECT_EQ(d.fps->frames, 2);
}
