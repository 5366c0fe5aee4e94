/*
 * Drives the game's shell frame by frame from code and checks what it loads, saves, reports and
 * logs. The fixture points process-wide services (preferences, analytics, scene sources, log) at
 * objects it owns, Launch builds the shell scene, and Step advances in fixed frames, so a wait is
 * a count of frames. A test that needs a saved state writes it before Launch, then makes requests
 * through MainScript and lets a fade's worth of frames pass before looking at the result. The
 * shell stays at scene index 0, with the level or hub at index 1. Because the services are shared,
 * teardown has to put them back before the next test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "engine/platform/android_bridge.h"
#include "engine/store/memory_preference_store.h"
#include "engine/store/player_prefs.h"
#include "engine/store/sqlite_preference_store.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/analytics/analytics_helper.h"
#include "game/audio/sound_manager.h"
#include "game/save/sdata.h"
#include "game/shell/game_boot.h"
#include "game/shell/hub_script.h"
#include "game/shell/load_screen.h"
#include "game/shell/main_script.h"
#include "game/shell/main_ui.h"
#include "game/shell/save_notice.h"
#include "game/shell/scene_loader.h"
#include "game/ui/game_panel_ui.h"
#include "game/world/game_script.h"
#include "tests/harness/recording_analytics.h"

using namespace game;
using engine::LogLevel;
using engine::SceneManager;

namespace {

// Seconds per frame: 50 frames make one second, so Step(60) is 1.2 s.
constexpr float kDt = 0.02f;

// Answers the API level query with a fixed number and counts released handles, so a test can check
// both the quality chosen and that the handle was given back.
class FixedSdk final : public engine::AndroidBridge {
  public:
    explicit FixedSdk(int level) : level_(level) {}
    // The handle only has to be non-null; the address of a member serves, since this class never
    // reads through it.
    void* FindClass(const std::string&) override { return &level_; }
    void ReleaseClass(void*) override { ++released; }
    int GetStaticInt(void*, const std::string& field) override {
        // A request for another field throws, so a wrong field name cannot pass by receiving the
        // level.
        if (field != "SDK_INT") throw engine::AndroidError("no field " + field);
        return level_;
    }
    int released = 0;

  private:
    int level_;
};

// An Android runtime whose API level cannot be read.
class BrokenSdk final : public engine::AndroidBridge {
  public:
    // The class lookup succeeds and the later field read fails, which puts the error at the point
    // where a handle is already held.
    void* FindClass(const std::string&) override { return this; }
    void ReleaseClass(void*) override { ++released; }
    int GetStaticInt(void*, const std::string& field) override {
        throw engine::AndroidError(field + " cannot be read");
    }
    int released = 0;
};

// The shell scene built in code, with five tiny levels and a hub to switch between.
struct ShellTest : ::testing::Test {
    using RecordedEvent = testing_support::RecordedEvent;
    // Declared before the runtime, as are the recorder and the log capture, so they outlive it
    // even when members are destroyed in reverse order.
    engine::MemoryPreferenceStore store;
    testing_support::RecordingAnalytics analytics;
    std::unique_ptr<engine::LogCapture> log = std::make_unique<engine::LogCapture>();
    std::unique_ptr<engine::Runtime> rt;

    // Tests write their saved values after this has run and before Launch, so the first launch
    // reads them.
    void SetUp() override {
        engine::Log::SetStderr(false);
        RegisterGameTypes();
        engine::PlayerPrefs::SetStore(&store);
        SLS::ResetForTests();
        // One recorder takes both service roles, so events such as level_start and LevelStarted
        // end up in the same place.
        AnalyticsServices::Set(&analytics, &analytics);
        // The override outlives a test, so it is overwritten here in case an earlier test asked
        // for a level by name.
        SceneLoader::SetFirstSceneOverride("");
        // Five levels fix the length of the loop: the number 6 has no scene and has to come back
        // to Level_1.
        for (int i = 1; i <= 5; ++i) {
            SceneManager::RegisterScene("Level_" + std::to_string(i),
                                        [](engine::Scene& s, std::string&) {
                                            s.CreateObject("Floor");
                                            return true;
                                        });
        }
        SceneManager::RegisterScene("Hub", [](engine::Scene& s, std::string&) {
            s.CreateObject("Stage");
            return true;
        });
    }

    // Builds the shell by hand and runs the given number of frames. Saved values, an Android
    // bridge or a first-scene override must be in place before the call, because the first frames
    // already act on them.
    void Launch(int frames = 1) {
        // The new runtime is constructed before the assignment destroys an old one, so a test that
        // launches repeatedly resets rt first to keep two from existing at once.
        rt = std::make_unique<engine::Runtime>();
        engine::Scene* shell = SceneManager::CreateScene("Shell");
        engine::GameObject* root = shell->CreateObject("Main");
        auto* ui = root->AddComponent<MainUI>();
        engine::GameObject* splash = root->CreateChild("Splash");
        auto* image = splash->AddComponent<engine::ui::Image>();
        // The splash starts fully transparent.
        image->SetColor({0, 0, 0, 0});
        ui->SplashScreen = image;
        auto* main = root->AddComponent<MainScript>();
        // MainScript has already woken when this is set, so the link can be relied on from Start
        // onwards and not during its wake.
        main->UI = ui;
        shell->CreateObject("LoadScreen")->AddComponent<LoadScreen>();
        // AddComponent in a loaded scene wakes at once; the first frame runs Start.
        Step(frames);
    }

    void Step(int frames) { rt->Run(frames, kDt); }
    // Covers, switches and uncovers: a little over two seconds.
    void RunFade() { Step(110); }

    // Index 0 is the shell, so index 1 is the level or hub. With nothing loaded there the result
    // is an empty name, which fails a comparison instead of dereferencing null.
    std::string LoadedLevel() const {
        engine::Scene* s = SceneManager::GetSceneAt(1);
        return s ? s->name() : "";
    }
    int Int(const RecordedEvent& e, const std::string& key) const {
        return std::get<int>(Param(e, key));
    }
    // Returns the first value stored under the key, as a reference into the event, so the event
    // must outlive its use. A missing key throws, and std::get at the caller throws on a wrong
    // type; either one fails the test.
    static const game::AnalyticsValue& Param(const testing_support::RecordedEvent& e,
                                             const std::string& key) {
        for (auto& [k, v] : e.params)
            if (k == key) return v;
        throw std::runtime_error("no parameter " + key);
    }
    // The runtime goes first, so components are destroyed while the bridge, analytics, scene
    // sources and store they may use are still installed. The pointers are cleared before the
    // fixture's members die.
    void TearDown() override {
        rt.reset();
        engine::AndroidBridge::Install(nullptr);
        AnalyticsServices::Set(nullptr, nullptr);
        SceneManager::ClearSources();
        SLS::ResetForTests();
        engine::PlayerPrefs::SetStore(nullptr);
        engine::Log::SetStderr(true);
    }
};

}  // namespace

TEST_F(ShellTest, FirstLaunchLoadsLevelOneAndReportsTheStartOneSecondLater) {
    Launch(2);
    EXPECT_EQ(LoadedLevel(), "Level_1");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Level_1");
    EXPECT_FALSE(LoadScreen::Instance->gameObject()->activeSelf());
    // A first launch writes a value for keys 0 to 10, even though the store began empty.
    for (int k = 0; k <= 10; ++k) EXPECT_TRUE(store.HasKey(std::to_string(k))) << k;
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
    // Two frames are 0.04 s, too early for the delayed report; the 50 frames below add the full
    // second.
    EXPECT_TRUE(analytics.Named("level_start").empty());
    Step(50);
    auto starts = analytics.Named("level_start");
    ASSERT_EQ(starts.size(), 1u);
    // The order of the parameters is checked as well as their names, so adding or moving one in
    // the report breaks this test.
    const char* order[] = {"level_number", "level_name",   "level_count", "level_diff",
                           "level_loop",   "level_random", "level_type"};
    ASSERT_EQ(starts[0].params.size(), 7u);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(starts[0].params[i].first, order[i]);
    EXPECT_EQ(Int(starts[0], "level_number"), 1);
    EXPECT_EQ(Int(starts[0], "level_count"), 1);
    EXPECT_EQ(std::get<bool>(Param(starts[0], "level_random")), false);
    EXPECT_EQ(std::get<std::string>(Param(starts[0], "level_diff")), "easy");
    auto app = analytics.Named("LevelStarted");
    ASSERT_EQ(app.size(), 1u);
    EXPECT_EQ(app[0].value, 1.0f);
    EXPECT_TRUE(log->Contains("Analytics Start1 Count 1"));
    EXPECT_EQ(analytics.activations, 1);
}

TEST_F(ShellTest, WinOnTheLastLevelWrapsTheSceneButNotTheReportedLevel) {
    // Key 0 holds the level to play, key 1 the level number reported to analytics and key 2 the
    // count of attempts. Key 0 wraps with the loop while key 1 keeps rising, which is why they are
    // stored apart.
    store.SetInt("0", 5);
    store.SetInt("1", 5);
    store.SetInt("2", 9);
    Launch(2);
    EXPECT_EQ(LoadedLevel(), "Level_5");
    Step(640);  // 12.9 s into the level
    MainScript::Instance->FinishLevel(LevelResult::Win);
    auto finish = analytics.Named("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    // The time is truncated; rounding to the nearest second would give 13.
    EXPECT_EQ(Int(finish[0], "time"), 12) << "12.9 s is cut to 12";
    EXPECT_EQ(std::get<std::string>(Param(finish[0], "result")), "win");
    EXPECT_EQ(Int(finish[0], "progress"), 100);
    EXPECT_EQ(Int(finish[0], "level_count"), 9);
    EXPECT_TRUE(log->Contains("Analytics Finish 5 Count 9 win 12 100"));
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Level_1");
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // The win takes the level from 5 to 6, which has no scene, so it is stored as 1. The reported
    // level becomes 6 and the attempt count goes from 9 to 10.
    EXPECT_EQ(SLS::Data().Level.Value(), 1);
    EXPECT_EQ(SLS::Data().LevelAnalytic.Value(), 6);
    EXPECT_EQ(SLS::Data().LevelCountAnalytic.Value(), 10);
    auto starts = analytics.Named("level_start");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(Int(starts[1], "level_number"), 6);
    EXPECT_EQ(Int(starts[1], "level_count"), 10);
}

TEST_F(ShellTest, LossReloadsTheSameLevelAndReportsTheStartOnceCovered) {
    store.SetInt("0", 3);
    store.SetInt("1", 3);
    store.SetInt("2", 5);
    // At 1.2 s the first delayed start report has gone out, so it is in the baseline count and
    // cannot be mistaken for the one after the loss.
    Launch(60);
    const size_t startsBefore = analytics.Named("level_start").size();
    MainScript::Instance->FinishLevel(LevelResult::Lose);
    auto finish = analytics.Named("level_finish");
    ASSERT_EQ(finish.size(), 1u);
    EXPECT_EQ(std::get<std::string>(Param(finish[0], "result")), "lose");
    EXPECT_EQ(Int(finish[0], "progress"), 0);
    // The value sent with LevelCompleted is the level number, here 3, for a loss too.
    EXPECT_EQ(analytics.Named("LevelCompleted").back().value, 3.0f);
    EXPECT_EQ(analytics.Named("level_start").size(), startsBefore)
        << "the start waits for the cover";
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Level_3");
    // A loss leaves both level numbers at 3 and raises only the attempt count, from 5 to 6.
    EXPECT_EQ(SLS::Data().LevelAnalytic.Value(), 3);
    EXPECT_EQ(SLS::Data().LevelCountAnalytic.Value(), 6);
    auto starts = analytics.Named("level_start");
    ASSERT_EQ(starts.size(), startsBefore + 1);
    EXPECT_EQ(Int(starts.back(), "level_number"), 3);
    EXPECT_EQ(Int(starts.back(), "level_count"), 6);
}

TEST_F(ShellTest, OldAndroidVersionsGetTheLowestQuality) {
    struct Case {
        int sdk;
        int quality;
    };
    // The two cases sit on either side of the boundary: 27 is the highest level that gets quality
    // 0, and 28 already keeps 2.
    for (Case c : {Case{27, 0}, Case{28, 2}}) {
        FixedSdk sdk(c.sdk);
        engine::AndroidBridge::Install(&sdk);
        Launch(2);
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.quality) << "API level " << c.sdk;
        EXPECT_EQ(sdk.released, 1) << "the class handle is released";
        // The fake bridge is local to this pass of the loop, so the runtime is destroyed and the
        // bridge uninstalled before it goes out of scope.
        rt.reset();
        engine::AndroidBridge::Install(nullptr);
        SLS::ResetForTests();
    }
}

TEST_F(ShellTest, DesktopStartsCleanlyWithTheConfiguredQuality) {
    // No bridge is installed, so this takes the path without Android, where the absence of an API
    // level must not be logged as a problem.
    Launch(2);
    EXPECT_EQ(log->Count(LogLevel::Warning) + log->Count(LogLevel::Error), 0);
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(LoadedLevel(), "Level_1");
    Step(60);
    EXPECT_EQ(analytics.Named("level_start").size(), 1u);
}

TEST_F(ShellTest, AFailedApiLevelReadOnAndroidIsLoggedAndTheLevelStillLoads) {
    BrokenSdk sdk;
    engine::AndroidBridge::Install(&sdk);
    Launch(2);
    // The exception from the bridge escapes MainScript's Start and is logged once with the
    // component and object names. The quality keeps its configured value, and the level load and
    // the later start report still have to happen.
    EXPECT_EQ(log->Count(LogLevel::Error, "SDK_INT cannot be read"), 1);
    EXPECT_TRUE(log->Contains("MainScript.Start on 'Main'"));
    EXPECT_EQ(sdk.released, 1) << "the class handle is released before the error goes on";
    EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), 2);
    EXPECT_EQ(LoadedLevel(), "Level_1");
    Step(60);
    EXPECT_EQ(analytics.Named("level_start").size(), 1u);
}

TEST_F(ShellTest, HubRoundTripSendsNoAnalyticsAndKeepsTheStoredLevel) {
    // Long enough for the delayed start report to be sent; with a shorter launch it would arrive
    // during the hub visit and spoil the event count.
    Launch(60);
    const size_t events = analytics.events.size();
    // The win screen's shop button counts the level up itself, past the loop's end here.
    SLS::Data().Level.SetValue(6);
    MainScript::Instance->OpenHub();
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Hub");
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Hub");
    MainScript::Instance->ExitHub();
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Level_1") << "a number past the loop comes back to 1";
    EXPECT_EQ(analytics.events.size(), events);
    // The shell plus one scene: the hub was unloaded when the level came back.
    EXPECT_EQ(SceneManager::sceneCount(), 2);
}

// A second tap on a button a few frames after the first: the switch it asks
// for is under way, so the next scene loads once and the level is recorded once.
TEST_F(ShellTest, ASecondRequestForASwitchUnderWayIsIgnored) {
    // Each case makes its request twice within one switch and then once more after it. The
    // expected values describe the state after the first two.
    struct Case {
        const char* what;
        bool fromHub;
        std::function<void()> request;
        const char* loads;
        int level;     // the stored level afterwards (level 2 is played)
        int attempts;  // finished attempts recorded
    };
    const Case cases[] = {
        {"shop button", false, [] { MainScript::Instance->OpenHub(); }, "Hub", 2, 0},
        {"hub's exit", true, [] { MainScript::Instance->ExitHub(); }, "Level_2", 2, 0},
        {"next level", false, [] { MainScript::Instance->FinishLevel(LevelResult::Win); },
         "Level_3", 3, 1},
        {"try again", false, [] { MainScript::Instance->FinishLevel(LevelResult::Lose); },
         "Level_2", 2, 1},
    };
    for (const Case& c : cases) {
        SLS::ResetForTests();
        // Set before Launch, so level 2 is the one loaded and played.
        SLS::Data().Level.SetValue(2);
        Launch(60);
        if (c.fromHub) {
            MainScript::Instance->OpenHub();
            RunFade();
        }
        // Counting starts after the launch and any trip to the hub, so just the loads caused by
        // the requests are seen.
        int loads = 0;
        SceneManager::sceneLoaded().Add(this,
                                        [&](engine::Scene*, engine::LoadSceneMode) { ++loads; });
        // The count is compared as a difference, so it does not matter what an earlier case left
        // in the store.
        const int attempts = SLS::Data().LevelCountAnalytic.Value();
        c.request();
        // Five frames are 0.1 s, well inside a fade of about two seconds, so the second request
        // meets a switch still in progress.
        Step(5);
        c.request();
        RunFade();
        EXPECT_EQ(loads, 1) << c.what;
        EXPECT_EQ(LoadedLevel(), c.loads) << c.what;
        EXPECT_EQ(SLS::Data().Level.Value(), c.level) << c.what;
        EXPECT_EQ(SLS::Data().LevelCountAnalytic.Value() - attempts, c.attempts) << c.what;
        // Once it is done, the same switch may be asked for again.
        c.request();
        RunFade();
        EXPECT_EQ(loads, 2) << c.what;
        // The listener captures the local counter by reference, so it must be removed before this
        // pass of the loop ends.
        SceneManager::sceneLoaded().Remove(this);
        rt.reset();
    }
}

// The shell's panel shows above the hub; in the hub it names the level the play
// button will load, not the one just won.
TEST_F(ShellTest, TheHubNamesTheLevelItsPlayButtonLoads) {
    Launch(60);
    engine::GameObject* panelObject = MainScript::Instance->UI->gameObject()->CreateChild("Panel");
    auto* panel = panelObject->AddComponent<GamePanelUI>();
    panel->levelText = panelObject->CreateChild("Level")->AddComponent<engine::ui::Text>();
    MainScript::Instance->UI->gamePanelUI = panel;
    struct Case {
        int saved;        // the level number the hub is entered with
        int shown;        // the number on the panel
        const char* due;  // the scene the play button loads
    };
    // 3: the win screen's shop button counted Level 2 up; 6: it counted the last
    // level past the loop, and the play button brings it back to 1.
    for (const Case c : {Case{3, 3, "Level_3"}, Case{6, 1, "Level_1"}}) {
        SCOPED_TRACE(c.saved);
        // Puts a stale number on the panel, so the check below passes only if entering the hub
        // rewrites the text. For a saved 6 the panel says 5 here and must say 1 afterwards.
        panel->SetSetLevelText(c.saved - 1);  // the level just won
        SLS::Data().Level.SetValue(c.saved);
        MainScript::Instance->OpenHub();
        RunFade();
        ASSERT_EQ(LoadedLevel(), "Hub");
        // The registered hub holds nothing but a stage, so its script is added by hand once the
        // scene is there; the single frame after it lets Start run.
        SceneManager::GetSceneAt(1)->CreateObject("HubScript")->AddComponent<HubScript>();
        Step(1);
        EXPECT_EQ(panel->levelText->text(), "Level " + std::to_string(c.shown));
        MainScript::Instance->ExitHub();
        RunFade();
        EXPECT_EQ(LoadedLevel(), c.due);
    }
}

TEST_F(ShellTest, MissingSceneFallsBackToLevelOne) {
    // No scene has this number. The missing name must be logged, and the stored level is corrected
    // to 1 along with the scene, so the next launch does not ask for 42 again.
    store.SetInt("0", 42);
    Launch(2);
    EXPECT_TRUE(log->Contains("'Level_42'"));
    EXPECT_EQ(LoadedLevel(), "Level_1");
    EXPECT_EQ(SLS::Data().Level.Value(), 1);
}

TEST_F(ShellTest, EverySwitchRestoresNormalSpeed) {
    Launch(2);
    engine::Time::SetTimeScale(0.1f);
    MainScript::Instance->FinishLevel(LevelResult::Lose);
    // At a tenth of the speed 600 frames advance game time by just 1.2 s, less than a whole fade,
    // so the count has to be this large for the switch to be reached.
    Step(600);  // the fade runs on game time, slowed ten times
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

TEST_F(ShellTest, SoundRequestsWithoutAListenerAreLost) {
    int heard = 0;
    SoundManager::RaisePlayOnce(SoundType::Coin);
    // Listeners are called directly inside RaisePlayOnce: no frame is run here, yet the count
    // changes at once. The lambda refers to a local, so it is removed before the test ends.
    SoundManager::PlaySomeSoundOnce().Add(this, [&](SoundType) { ++heard; });
    EXPECT_EQ(heard, 0) << "nothing was queued";
    SoundManager::RaisePlayOnce(SoundType::Coin);
    EXPECT_EQ(heard, 1);
    SoundManager::PlaySomeSoundOnce().Remove(this);
    EXPECT_TRUE(SoundManager::CanPlayMusic());
    EXPECT_TRUE(SoundManager::CanPlaySounds());
}

TEST_F(ShellTest, ALevelAskedForByNameIsPlayedWithoutChangingTheSavedLevelUnlessWon) {
    store.SetInt("0", 2);
    SceneLoader::SetFirstSceneOverride("Level_4");
    Launch(2);
    EXPECT_EQ(LoadedLevel(), "Level_4");
    // The named level is played while key 0 still says 2, so the next ordinary launch would return
    // to level 2.
    EXPECT_EQ(store.GetInt("0", 0), 2) << "playing a level by name saved it";
    // A loss replays the level asked for, still unsaved.
    MainScript::Instance->FinishLevel(LevelResult::Lose);
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Level_4");
    EXPECT_EQ(store.GetInt("0", 0), 2);
    // A win is the normal flow: the level after the one won is saved and loaded.
    MainScript::Instance->FinishLevel(LevelResult::Win);
    RunFade();
    EXPECT_EQ(LoadedLevel(), "Level_5");
    // The saved number follows the level that was won, 4 to 5, and not the old saved 2, which
    // would have given 3.
    EXPECT_EQ(store.GetInt("0", 0), 5);
}

TEST_F(ShellTest, CoinsAtTheIntegerLimitStayThereWithAWarning) {
    // Key 3 is the coin balance. It starts 3 below the limit, so adding 10 would pass it by 7; the
    // sum must stop at the limit instead of overflowing.
    store.SetInt("3", std::numeric_limits<int>::max() - 3);
    Launch(2);
    engine::Scene* shell = SceneManager::GetSceneAt(0);
    auto* panel = shell->CreateObject("Panel")->AddComponent<GamePanelUI>();
    panel->AddCoin(10);
    EXPECT_EQ(store.GetInt("3", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(log->Count(LogLevel::Warning, "coin balance"), 1);
}

// A won level is one commit from the win screen to leaving it: reward coins, level number
// and counters. Killed between any two of its writes, the save holds all or none of it.
TEST_F(ShellTest, AWinKilledBetweenItsWritesIsSavedWholeOrNotAtAll) {
    const std::string path = ::testing::TempDir() + "shell_win_prefs.db";
    // Pass 0 is the run without a kill, since the row counter starts at 1 and never equals 0.
    // Passes 1 to 4 end the process at that numbered write.
    for (int k = 0; k <= 4; ++k) {
        // SQLite keeps recent writes in the -wal and -shm files beside the database, so they are
        // removed with it; otherwise one pass could inherit rows from the last.
        for (const char* side : {"", "-wal", "-shm"}) std::filesystem::remove(path + side);
        // The win is played in a child process, so it can end abruptly while the parent lives on
        // to read the file. Failed expectations in the child would not reach the parent; its exit
        // status and the saved file carry the result.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            engine::SqlitePreferenceStore file(path);
            engine::PlayerPrefs::SetStore(&file);
            SLS::ResetForTests();
            Launch(2);
            int rows = 0;
            // Installed after Launch, so the writes of the first launch are not counted.
            file.SetWriteHook([&](std::string_view) {
                // _exit skips destructors and exit handlers, so nothing gets a chance to commit or
                // close the database, much as when the system kills the game.
                if (++rows == k) _exit(9);
            });
            LevelInfo info;
            info.win = true;
            info.level = 1;
            // The tiny level has no script to announce its win screen, so the test does it. The
            // coins and FinishLevel that follow then fall within the span that must be saved as
            // one.
            GameScript::OnLevelStep.Invoke(LevelStep::ScreenShown, info);
            engine::Scene* shell = SceneManager::GetSceneAt(0);
            auto* panel = shell->CreateObject("Panel")->AddComponent<GamePanelUI>();
            for (int coin = 0; coin < 3; ++coin) panel->AddCoin(1);
            MainScript::Instance->FinishLevel(LevelResult::Win);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Tells a chosen exit from a crash by signal. The status below then shows that the kill
        // really happened: 9 for passes 1 to 4, which also proves there are at least four writes.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), k == 0 ? 0 : 9) << k;
        engine::SqlitePreferenceStore saved(path);
        // The default of -1 matches neither accepted record, so a missing row fails the check
        // instead of looking like an old value.
        const int record[] = {saved.GetInt("0", -1), saved.GetInt("1", -1), saved.GetInt("2", -1),
                              saved.GetInt("3", -1)};
        // Before the win the record is 1, 1, 1 and no coins; after it 2, 2, 2 and 3 coins. A
        // mixture such as three coins with level 1 matches neither and fails.
        const bool before = record[0] == 1 && record[1] == 1 && record[2] == 1 && record[3] == 0;
        const bool after = record[0] == 2 && record[1] == 2 && record[2] == 2 && record[3] == 3;
        EXPECT_TRUE(k == 0 ? after : before)
            << "killed after write " << k << ": level " << record[0] << ", reported " << record[1]
            << ", attempts " << record[2] << ", coins " << record[3];
    }
}

TEST_F(ShellTest, ThePlayerIsToldOnceOnScreenThatProgressCannotBeSavedAndWhenItIsAgain) {
    const std::string dir = ::testing::TempDir() + "shell_notice";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // An ordinary file now stands where the path needs a folder, so the database cannot be created
    // until it is removed.
    std::ofstream(dir + "/blocker") << "a file where the save folder should be";
    engine::SqlitePreferenceStore file(dir + "/blocker/prefs.db");
    engine::PlayerPrefs::SetStore(&file);
    SLS::ResetForTests();
    Launch(2);
    auto* notice = MainScript::Instance->UI->gameObject()->GetComponent<SaveNotice>();
    ASSERT_NE(notice, nullptr);
    EXPECT_NE(notice->Shown().find("Progress cannot be saved"), std::string::npos)
        << notice->Shown();
    EXPECT_EQ(log->Count(LogLevel::Warning, "Progress cannot be saved"), 1);
    EXPECT_EQ(LoadedLevel(), "Level_1") << "the game goes on";
    // Ten seconds with the fault still present: the message must disappear and not be raised again
    // while saving keeps failing.
    Step(500);  // past the notice's time on screen
    EXPECT_EQ(notice->Shown(), "");
    EXPECT_EQ(log->Count(LogLevel::Warning, "Progress cannot be saved"), 1) << "told once";
    // The folder can be made again: the next retry saves what waited.
    std::filesystem::remove(dir + "/blocker");
    // Four seconds must be enough for the store to retry by itself; nothing in the test asks it to
    // save.
    Step(200);
    EXPECT_EQ(file.Problem(), "");
    EXPECT_EQ(notice->Shown(), "Progress is saved again.");
    // A second connection reads the file, which shows that the waiting values reached the disk and
    // are not just held by the first store.
    engine::SqlitePreferenceStore reopened(dir + "/blocker/prefs.db");
    EXPECT_EQ(reopened.GetInt("0", 0), 1);
    // The database store is local to this test, so the runtime is destroyed and the preferences
    // pointed back at the fixture's store before it goes out of scope.
    rt.reset();
    engine::PlayerPrefs::SetStore(&store);
}
