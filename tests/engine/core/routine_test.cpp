/*
 * Checks routines, timers, tasks and events as time passes in a Runtime. A host component offers
 * coroutines that append a mark to its list of steps each time they run on, so the tests can read
 * from the list what ran and in which order. The fixture makes a runtime, a scene and a host for
 * each test, while the event test needs none of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

using namespace engine;

namespace {

struct Host : Component {
    std::vector<int> steps;
    // A wait follows the last step too, so the routine ends n waits after its start: with n = 2
    // and 0.1 s it records at 0 and 0.1 s and ends at 0.2 s.
    Routine Count(int n, float wait) {
        for (int i = 0; i < n; ++i) {
            steps.push_back(i);
            co_await WaitForSeconds{wait};
        }
    }
    // Marks start at 100, so that its steps can be told from those of Count in the same list.
    Routine CountReal(int n, float wait) {
        for (int i = 0; i < n; ++i) {
            steps.push_back(100 + i);
            co_await WaitForRealSeconds{wait};
        }
    }
    // Has no end of its own and runs until something stops it.
    Routine Frames() {
        for (;;) {
            steps.push_back(Time::frameCount());
            co_await NextFrame{};
        }
    }
    // Hands the child's handle out before waiting on it. The -1 is appended only once the child
    // has ended.
    Routine Parent(RoutineHandle* child) {
        *child = StartRoutine(Count(2, 0.1f));
        co_await *child;
        steps.push_back(-1);
    }
    // Waits a frame first, so the exception leaves a resume inside the frame loop and not the
    // StartRoutine call.
    Routine Throws() {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    }
};

struct RoutineTest : ::testing::Test {
    // As a member it exists before SetUp creates the scene.
    Runtime rt;
    Host* host = nullptr;
    GameObject* obj = nullptr;
    void SetUp() override {
        obj = SceneManager::CreateScene("T")->CreateObject("Host");
        host = obj->AddComponent<Host>();
    }
};

}  // namespace

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
    auto h = host->StartRoutine(host->Count(3, 1.0f));
    EXPECT_EQ(host->steps, std::vector<int>{0});
    EXPECT_TRUE(h.IsRunning());
}

TEST_F(RoutineTest, GameSecondsFollowTheTimeScaleRealSecondsDoNot) {
    // Sixty frames of 1/60 s are one real second but only 0.1 game seconds, so just the real
    // routine reaches its second step.
    Time::SetTimeScale(0.1f);
    host->StartRoutine(host->Count(2, 1.0f));
    host->StartRoutine(host->CountReal(2, 1.0f));
    rt.Run(60, 1.0f / 60);  // one real second
    EXPECT_EQ(host->steps, (std::vector<int>{0, 100, 101})) << "the game routine has seen 0.1 s";
    // In all 660 frames make 11 real and 1.1 game seconds, enough for the game routine's second
    // step: the fourth entry.
    rt.Run(600, 1.0f / 60);
    EXPECT_EQ(host->steps.size(), 4u);
}

TEST_F(RoutineTest, StopByHandleStopAllAndDeactivationEndRoutines) {
    auto h = host->StartRoutine(host->Count(100, 0.02f));
    rt.Run(2, 0.02f);
    host->StopRoutine(h);
    // Stopping through a handle also empties that handle.
    EXPECT_FALSE(h);
    const size_t n = host->steps.size();
    rt.Run(5, 0.02f);
    EXPECT_EQ(host->steps.size(), n) << "a stopped routine never resumes";

    auto a = host->StartRoutine(host->Frames());
    auto b = host->StartRoutine(host->Frames());
    host->StopAllRoutines();
    EXPECT_FALSE(a.IsRunning());
    EXPECT_FALSE(b.IsRunning());

    auto c = host->StartRoutine(host->Frames());
    // Switching off the whole object ends its routines, unlike disabling just the component as
    // done below.
    obj->SetActive(false);
    EXPECT_FALSE(c.IsRunning());
    // Disabling only the component keeps its routines running.
    obj->SetActive(true);
    auto d = host->StartRoutine(host->Frames());
    host->SetEnabled(false);
    rt.Step(0.02f);
    EXPECT_TRUE(d.IsRunning());
}

TEST_F(RoutineTest, OneFrameWaitsAndWaitingForAnotherRoutine) {
    host->StartRoutine(host->Frames());
    rt.Run(3, 0.02f);
    // The first 0 comes from the start call, before any frame has run; each of the three steps
    // then adds one mark.
    EXPECT_EQ(host->steps, (std::vector<int>{0, 1, 2, 3}));

    host->StopAllRoutines();
    host->steps.clear();
    RoutineHandle child;
    auto parent = host->StartRoutine(host->Parent(&child));
    rt.Run(12, 0.02f);  // the child ends at 0.2 s; the parent resumes in a routine phase after
    EXPECT_EQ(host->steps, (std::vector<int>{0, 1, -1}));
    EXPECT_FALSE(parent.IsRunning());
}

TEST_F(RoutineTest, ExceptionEndsTheRoutineWithAnErrorLogLine) {
    LogCapture log;
    Log::SetStderr(false);
    auto h = host->StartRoutine(host->Throws());
    // The routine throws in the first step; the second shows that it isn't resumed and logged
    // again.
    rt.Run(2, 0.02f);
    Log::SetStderr(true);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(log.Count(LogLevel::Error, "routine failed"), 1);
}

TEST_F(RoutineTest, TimersRepeatAndDieWithTheirComponent) {
    int once = 0, repeated = 0;
    host->Invoke([&] { ++once; }, 0.1f);
    host->InvokeRepeating([&] { ++repeated; }, 0.0f, 0.1f);
    rt.Run(50, 0.02f);  // one second
    EXPECT_EQ(once, 1);
    // The first call is due at once and then every 0.1 s. The range leaves room for the call that
    // falls on the edge of the second.
    EXPECT_GE(repeated, 10);
    EXPECT_LE(repeated, 11);
    Destroy(host);
    // Destruction is deferred, so the count is taken only after a step has carried it out.
    rt.Step(0.02f);
    const int before = repeated;
    rt.Run(20, 0.02f);
    EXPECT_EQ(repeated, before);
}

TEST_F(RoutineTest, TasksRunUntilCancelled) {
    int ticks = 0;
    CancellationToken token;
    // The lambda needs a name here: its coroutine reaches the captures through the lambda object,
    // which must live as long as the routine can resume.
    auto task = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await WaitForRealSeconds{0.25f};
        }
    };
    StartTask(task(), token);
    // Each wait starts when the step before it ran: ticks at 0, 0.26, 0.52 and 0.78 s.
    rt.Run(50, 0.02f);
    // At 0.02 s a frame, 0.25 s is first passed after 13 frames, or 0.26 s. A fifth tick would
    // come at 1.04 s, after the run.
    EXPECT_EQ(ticks, 4);
    token.Cancel();
    rt.Run(50, 0.02f);
    EXPECT_EQ(ticks, 4);
}

namespace {
struct Listener {
    int hits = 0;
    Event<int>* ev = nullptr;
    void OnHit(int) { ++hits; }
    // Changes the event's subscriber list while the event is still calling through it.
    void RemoveSelf(int) {
        ++hits;
        ev->Remove(this, &Listener::RemoveSelf);
    }
};
}  // namespace

TEST(Events, RemoveByIdentityAndDuringACall) {
    Event<int> ev;
    EXPECT_FALSE(ev.HasSubscribers());
    Listener a, b, c;
    a.ev = b.ev = c.ev = &ev;
    ev.Add(&a, &Listener::RemoveSelf);
    ev.Add(&b, &Listener::OnHit);
    ev.Add(&c, &Listener::OnHit);
    // b removes c during the call: c, not yet called, is skipped.
    ev.Add(
        &b, [&](int) { ev.Remove(&c, &Listener::OnHit); }, 0);
    ev.Invoke(1);
    EXPECT_EQ(a.hits, 1);
    EXPECT_EQ(b.hits, 1);
    EXPECT_EQ(c.hits, 1) << "c ran before the remover, in subscription order";
    // Both removals made during the first call now hold, so only b counts. The remover runs again
    // and asks for a subscription that is already gone, which does no harm.
    ev.Invoke(2);
    EXPECT_EQ(a.hits, 1) << "a removed itself";
    EXPECT_EQ(b.hits, 2);
    EXPECT_EQ(c.hits, 1);
    ev.Remove(&b, &Listener::OnHit);
    // A lambda can't be named for removal, so it goes by its owner and the key 0 given when it was
    // added.
    ev.Remove(&b, 0);
    EXPECT_FALSE(ev.HasSubscribers());
}
