/*
 * Drives tweens frame by frame through a Runtime and compares the values they write with numbers
 * worked out by hand. The fixture makes one scene and one object; a test starts tweens, chains
 * settings such as ease, delay and loops onto the returned handle, and calls Advance to let time
 * pass. The checks depend on how many frames have run: times are multiples of the 0.125 s step, so
 * a tween of one second ends in its eighth frame. The curve test calls Evaluate directly and needs
 * no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween.h"
#include "engine/tween/tween_manager.h"

using namespace engine;

namespace {

// Frame steps that are exact in binary, so tweens end on a known frame.
constexpr float kStep = 0.125f;

// Being a component, it gives colour tweens a target that can be destroyed while its object stays.
struct Tint : Component {
    Color color{1, 1, 1, 1};
    int writes = 0;
};

// Advance needs multiples of kStep: 0.375 s is 3 frames, but 0.3 s would be rounded to 2 frames,
// or 0.25 s. The Runtime is a member, so it exists before SetUp creates the scene.
struct TweenTest : ::testing::Test {
    Runtime rt;
    Scene* scene = nullptr;
    GameObject* obj = nullptr;
    void SetUp() override {
        scene = SceneManager::CreateScene("T");
        obj = scene->CreateObject("Mover");
    }
    // Runs frames of kStep until `seconds` more have passed.
    void Advance(float seconds) { rt.Run(static_cast<int>(std::lround(seconds / kStep)), kStep); }
    int Active() { return rt.GetService<TweenManager>().ActiveCount(); }
};

void ExpectVec(const Vec3& actual, const Vec3& expected, float tol = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

}  // namespace

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHasItsMidpoint) {
    struct Case {
        Ease ease;
        float mid;  // progress at t = 0.5
    };
    // The In and Out curves of a family mirror each other, so their midpoints add up to 1 (InCirc
    // 0.134, OutCirc 0.866), and each InOut curve passes through 0.5.
    const Case cases[] = {
        {Ease::Linear, 0.5f},
        {Ease::InSine, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f},
        {Ease::InQuad, 0.25f},
        {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},
        {Ease::InCubic, 0.125f},
        {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},
        {Ease::InCirc, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.ease));
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.mid, 1e-5f);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f);
        EXPECT_EQ(Evaluate(c.ease, 2.0f), 1.0f) << "time past the end is clamped";
    }
}

TEST_F(TweenTest, MoveFollowsItsEaseAndEndsExactlyOnTheTargetAfterItsDuration) {
    const struct {
        Ease ease;
        float mid;
    } cases[] = {{Ease::Linear, 0.5f}, {Ease::InQuad, 0.25f}, {Ease::OutCirc, std::sqrt(0.75f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(ToString(c.ease));
        // The same object serves each round, so it goes back to the origin first. The expected
        // midpoint is then just to * mid, for InQuad (0.075, -1.775, 0.725).
        obj->transform().SetPosition({0, 0, 0});
        const Vec3 to{0.3f, -7.1f, 2.9f};
        int completed = 0;
        Tween t = tween::Move(obj->transform(), to, 1.0f).SetEase(c.ease).OnComplete([&] {
            ++completed;
        });
        Advance(0.5f);
        ExpectVec(obj->transform().position(), to * c.mid);
        EXPECT_TRUE(t.IsPlaying());
        Advance(0.375f);
        EXPECT_EQ(completed, 0);
        Advance(0.125f);
        EXPECT_EQ(obj->transform().position(), to) << "exactly, not nearly";
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(t.IsActive());
    }
}

// OutQuad is at 0.75 halfway, so a scale going from 1 to 3 reads 1 + 2 * 0.75 = 2.5, where a
// linear default would give 2. The ASSERT stops the test if the default changes, since that number
// would no longer apply.
TEST_F(TweenTest, ATweenWithNoEaseSetUsesTheDocumentedDefault) {
    ASSERT_EQ(kDefaultEase, Ease::OutQuad);
    tween::Scale(obj->transform(), 3.0f, 1.0f);  // from 1
    Advance(0.5f);
    ExpectVec(obj->transform().localScale(), Vec3(1.0f + 2.0f * 0.75f));
}

TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsReadWhenTheDelayEnds) {
    int completed = 0;
    tween::MoveLocal(obj->transform(), {10, 0, 0}, 1.0f)
        .SetEase(Ease::Linear)
        .SetDelay(0.5f)
        .OnComplete([&] { ++completed; });
    Advance(0.25f);
    obj->transform().SetLocalPosition({2, 0, 0});  // moved during the delay
    Advance(0.25f);
    ExpectVec(obj->transform().localPosition(), {2, 0, 0});
    // The delay ended with x at 2, so the tween runs from 2 to 10 and is at 2 + 8 * 0.5 = 6
    // halfway. Had the start been read when the tween was made, x would be 5.
    Advance(0.5f);
    ExpectVec(obj->transform().localPosition(), {6, 0, 0});
    Advance(0.5f);
    EXPECT_EQ(obj->transform().localPosition(), Vec3(10, 0, 0));
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, APunchVibratesAndEndsExactlyOnItsStartValue) {
    Transform& tr = obj->transform();
    tr.SetLocalPosition({1.5f, -2.25f, 3.1f});
    tr.SetLocalScale({0.7f, 1.3f, 1.1f});
    tr.SetLocalEulerAngles({10, 20, 30});
    // Read back from the transform and not written out again, so that the exact comparisons at the
    // end are not upset by rounding in the conversion from Euler angles to a quaternion.
    const Vec3 pos = tr.localPosition(), scale = tr.localScale();
    const Quat rot = tr.localRotation();

    // One vibration of 1 s: the first swing reaches start + punch at a quarter.
    tween::PunchPosition(tr, {0, 2, 0}, 1.0f, 1, 1.0f);
    tween::PunchScale(tr, Vec3(1.1f), 1.0f, 1, 1.0f);
    Advance(0.25f);
    ExpectVec(tr.localPosition(), pos + Vec3(0, 2, 0));
    ExpectVec(tr.localScale(), scale + Vec3(1.1f));
    Advance(0.5f);
    EXPECT_LT(tr.localPosition().y, pos.y) << "elasticity 1 swings past the start";
    Advance(0.25f);
    EXPECT_EQ(tr.localPosition(), pos);
    EXPECT_EQ(tr.localScale(), scale);

    // Nine vibrations over 2 s, after a delay.
    int ended = 0;
    // Delay and duration make 2.375 s, or 19 frames. The advances below reach 0.5, 2.25 and 2.375
    // s, so ended must be 0 after the second and 1 after the third.
    tween::PunchRotation(tr, Vec3(5), 2.0f, 9, 1.0f).SetDelay(0.375f).OnComplete([&] { ++ended; });
    Advance(0.5f);
    EXPECT_GT(math::Angle(tr.localRotation(), rot), 0.1f);
    Advance(1.75f);
    EXPECT_EQ(ended, 0);
    Advance(0.125f);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(tr.localRotation(), rot);
    EXPECT_EQ(Active(), 0);
}

TEST_F(TweenTest, LoopsRestartYoyoBackAndIncrementalKeepsGoing) {
    struct Case {
        LoopType type;
        float atOneAndAQuarter;  // x after 1.25 s of 1 s loops, linear from 0 to 1
        float atEnd;             // x after three loops
    };
    // At 1.25 s the second loop is a quarter done: Restart is at 0.25, Yoyo is on its way back at
    // 1 - 0.25, and Incremental goes on from 1 to 1.25. The third Yoyo loop runs forward again, so
    // it ends at 1.
    const Case cases[] = {
        {LoopType::Restart, 0.25f, 1.0f},
        {LoopType::Yoyo, 0.75f, 1.0f},
        {LoopType::Incremental, 1.25f, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToString(c.type));
        obj->transform().SetPosition({0, 0, 0});
        int completed = 0;
        tween::Move(obj->transform(), {1, 0, 0}, 1.0f)
            .SetEase(Ease::Linear)
            .SetLoops(3, c.type)
            .OnComplete([&] { ++completed; });
        Advance(1.25f);
        EXPECT_NEAR(obj->transform().position().x, c.atOneAndAQuarter, 1e-5f);
        Advance(1.75f);
        EXPECT_EQ(obj->transform().position().x, c.atEnd);
        EXPECT_EQ(completed, 1);
        Advance(1.0f);
        EXPECT_EQ(obj->transform().position().x, c.atEnd) << "no fourth loop";
    }
    // Two yoyo plays end back on the start value.
    obj->transform().SetPosition({4, 0, 0});
    tween::Move(obj->transform(), {5, 0, 0}, 0.5f).SetLoops(2, LoopType::Yoyo);
    Advance(1.0f);
    EXPECT_EQ(obj->transform().position(), Vec3(4, 0, 0));
}

TEST_F(TweenTest, AnIncrementalSpinKeepsTurningOneDegreePerLoop) {
    Tween spin = tween::RotateLocal(obj->transform(), {1, 0, 0}, 0.25f)
                     .SetEase(Ease::Linear)
                     .SetLoops(15, LoopType::Incremental);
    Advance(1.0f);
    EXPECT_NEAR(obj->transform().localEulerAngles().x, 4.0f, 1e-3f);
    Advance(2.0f);
    EXPECT_NEAR(obj->transform().localEulerAngles().x, 12.0f, 1e-3f);
    // Killed after 12 of its 15 loops; without the kill, the next second would carry it on to 15
    // degrees.
    spin.Kill();
    Advance(1.0f);
    EXPECT_NEAR(obj->transform().localEulerAngles().x, 12.0f, 1e-3f);
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillWithCompleteJumpsToTheEnd) {
    int completed = 0;
    Tween a = tween::Move(obj->transform(), {8, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
    });
    Advance(0.5f);
    a.Kill();
    Advance(1.0f);
    EXPECT_EQ(obj->transform().position(), Vec3(4, 0, 0));
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(a.IsActive());

    // Kill with complete runs at once, even before the first frame and after a delay.
    Tween b = tween::Move(obj->transform(), {0, 0, 9}, 1.0f).SetDelay(5.0f).OnComplete([&] {
        ++completed;
    });
    b.Kill(true);
    EXPECT_EQ(obj->transform().position(), Vec3(0, 0, 9));
    EXPECT_EQ(completed, 1);
    b.Kill(true);
    EXPECT_EQ(completed, 1) << "a dead handle does nothing";

    // Killing by target takes every tween of that object and no other.
    GameObject* other = scene->CreateObject("Other");
    tween::Move(obj->transform(), {1, 1, 1}, 1.0f);
    tween::Scale(obj->transform(), 2.0f, 1.0f);
    Tween keep = tween::Move(other->transform(), {1, 1, 1}, 1.0f);
    // Counts just the Move and Scale started above, because a and b are already dead.
    EXPECT_EQ(tween::Kill(obj->transform()), 2);
    EXPECT_TRUE(keep.IsActive());
    EXPECT_EQ(Active(), 1);
}

TEST_F(TweenTest, ACompletionCallbackCanStartTheNextTween) {
    // The scene switch fade: up to 1 over 1 s, then back to 0 over 1 s.
    GameObject* ui = scene->CreateObject("Splash");
    auto* splash = ui->AddComponent<Tint>();
    splash->color.a = 0;
    auto get = [splash] { return splash->color; };
    auto set = [splash](Color c) { splash->color = c; };
    bool switched = false;
    // The callback adds a tween while another is being completed. The new fade takes its first
    // step in the following frame: alpha is still exactly 1 after the first second and reaches 0
    // exactly eight frames later.
    tween::Fade(get, set, 1.0f, 1.0f, splash).OnComplete([&] {
        switched = true;
        tween::Fade(get, set, 0.0f, 1.0f, splash);
    });
    Advance(1.0f);
    EXPECT_TRUE(switched);
    EXPECT_EQ(splash->color.a, 1.0f);
    Advance(1.0f);
    EXPECT_EQ(splash->color.a, 0.0f);
    EXPECT_EQ(splash->color.r, 1.0f);
}

TEST_F(TweenTest, DestroyingTheTargetRemovesItsTweensWithoutCallbacks) {
    GameObject* ui = scene->CreateObject("Image");
    auto* tint = ui->AddComponent<Tint>();
    int completed = 0, updates = 0;
    Tween move = tween::Move(obj->transform(), {5, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    // Passing tint as the last argument ties the tween to the component. The lambdas hold a bare
    // pointer, so a tween that outlived tint would read and write a destroyed object.
    Tween color = tween::ColorTo([tint] { return tint->color; },
                                 [tint](Color c) {
                                     tint->color = c;
                                     ++tint->writes;
                                 },
                                 Color{1, 0, 0, 1}, 1.0f, tint)
                      .OnUpdate([&] { ++updates; })
                      .OnComplete([&] { ++completed; });
    Advance(0.25f);
    ASSERT_GT(updates, 0);
    Destroy(obj);
    Destroy(tint);   // the component only; its object stays
    rt.Step(kStep);  // destruction happens at the end of this frame
    // Taken after the frame that destroys the targets, because updates may still run earlier in
    // that frame.
    const int seen = updates;
    Advance(2.0f);
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(color.IsActive());
    EXPECT_EQ(Active(), 0);
    move.SetEase(Ease::InQuad).Kill(true);  // a handle to a dead tween is safe
}

TEST_F(TweenTest, ARealTimeTweenRunsWhileTheGameIsPaused) {
    float game = 0, real = 0;
    // The two tweens differ only in SetUpdate(true). With the time scale at 0 this one makes no
    // progress, so it needs its full second once the scale is back at 1.
    tween::Value(0, 1, 1.0f, [&](float v) { game = v; });
    tween::Value(0, 1, 1.0f, [&](float v) { real = v; }).SetUpdate(true);
    Time::SetTimeScale(0);
    Advance(1.0f);
    EXPECT_EQ(game, 0.0f);
    EXPECT_EQ(real, 1.0f);
    Time::SetTimeScale(1);
    Advance(1.0f);
    EXPECT_EQ(game, 1.0f);
}

TEST_F(TweenTest, TwoTweensOnOnePropertyTheNewerWinsWhileBothRun) {
    float value = 0;
    auto set = [&](float v) { value = v; };
    // At 0.25 s this tween is at 2.5 and the newer one at 150, which is what value shows. The
    // newer one ends at 0.5 s, so at 0.75 s the 7.5 written here is visible.
    tween::Value(0, 10, 1.0f, set).SetEase(Ease::Linear);
    tween::Value(100, 200, 0.5f, set).SetEase(Ease::Linear);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(value, 150) << "the newer tween writes last";
    Advance(0.25f);
    EXPECT_FLOAT_EQ(value, 200);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(value, 7.5f) << "the older one kept counting and is back in control";
    Advance(0.25f);
    EXPECT_EQ(value, 10);

    // A colour tween and an alpha fade on one image: the fade leaves the colour alone.
    GameObject* ui = scene->CreateObject("Flash");
    auto* flash = ui->AddComponent<Tint>();
    flash->color = {1, 1, 1, 0};
    auto get = [flash] { return flash->color; };
    auto setColor = [flash](Color c) { flash->color = c; };
    tween::ColorTo(get, setColor, Color{1, 0, 0, 1}, 0.5f, flash).SetEase(Ease::Linear);
    tween::Fade(get, setColor, 0.5f, 1.0f, flash).SetEase(Ease::Linear);
    Advance(0.25f);
    EXPECT_FLOAT_EQ(flash->color.g, 0.5f) << "the colour tween drives the colour";
    // The newer fade owns the alpha (the colour tween's would be 0.5). It began from
    // 0.25, the alpha the older tween had written earlier in its first frame.
    EXPECT_FLOAT_EQ(flash->color.a, 0.25f + 0.25f * 0.25f);
    Advance(0.75f);
    EXPECT_EQ(flash->color, (Color{1, 0, 0, 0.5f}));
}

TEST_F(TweenTest, AThrowingSetterIsLoggedAndStopsOnlyItsOwnTween) {
    LogCapture log;
    float kept = 0;
    Tween bad = tween::Value(0, 1, 1.0f, [](float) { throw std::runtime_error("setter broke"); });
    tween::Value(0, 1, 1.0f, [&](float v) { kept = v; });
    Advance(1.0f);
    // Eight frames run but the error is logged once: the tween dies at the first throw and its
    // setter is not called again.
    EXPECT_EQ(log.Count(LogLevel::Error, "setter broke"), 1);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_EQ(kept, 1.0f);
}

TEST_F(TweenTest, APausedTweenHoldsItsValueUntilPlayed) {
    float v = 0;
    Tween t = tween::Value(0, 1, 1.0f, [&](float x) { v = x; }).SetEase(Ease::Linear);
    Advance(0.25f);
    t.Pause();
    EXPECT_FALSE(t.IsPlaying());
    Advance(1.0f);
    EXPECT_EQ(v, 0.25f);
    t.Play();
    // The paused second does not count towards the duration, so 0.75 s of the tween is left.
    Advance(0.75f);
    EXPECT_EQ(v, 1.0f);
}
