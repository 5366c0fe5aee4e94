/*
 * Checks the shell around an app: its command line, usage text, data folder and frame loop, and
 * the script files that feed input. TestApp holds an AppConfig whose option callbacks write into
 * the TestApp itself, and its Parse passes that config to ParseArgs. The script tests write a
 * small file, load it into a list of entries and apply these by hand. Input keeps its state from
 * one call to the next, so the order of apply and NewFrame calls decides what those tests see.
 */
#include "engine/platform/app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/platform/input.h"

namespace {

namespace fs = std::filesystem;
using engine::AppArgs;
using engine::AppConfig;

// An app with one flag and one option with a value of its own.
struct TestApp {
    bool fast = false;
    std::string level;
    AppConfig config;
    // The option callbacks capture this, so a TestApp has to stay where it was built: a copy's
    // callbacks would still write to the first object.
    TestApp() {
        config.name = "testgame";
        config.dataFolder = "testgame-data";
        config.logFile = "testgame.log";
        config.windowTitle = "Test Game";
        // The assignment is also the return value, so the callback sets the flag and accepts the
        // option in one go.
        config.options.push_back(
            {.name = "--fast",
             .help = "plays fast",
             .take = [this](const std::string&, std::string&) { return fast = true; }});
        config.options.push_back({.name = "--level",
                                  .valueName = "N",
                                  .help = "the level to play",
                                  .take = [this](const std::string& v, std::string& error) {
                                      // Takes digits only, so "first" fails at its first letter.
                                      // The comma expression stores the error text and then
                                      // returns false; the caller sees it with the option's name
                                      // in front, as "--level: takes a level number".
                                      if (v.empty() ||
                                          v.find_first_not_of("0123456789") != std::string::npos)
                                          return error = "takes a level number", false;
                                      level = v;
                                      return true;
                                  }});
    }
    bool Parse(std::vector<std::string> argv, AppArgs& out, std::string& error) {
        // Puts the program's name in front, as in main's argv. The vector was passed by value, so
        // the caller's list stays as it was.
        argv.insert(argv.begin(), "testgame");
        return engine::ParseArgs(config, argv, out, error);
    }
};

struct TempFolder {
    // The process id keeps test runs going on at the same time out of each other's folder.
    fs::path path = fs::temp_directory_path() / ("zr-app-" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left behind.
    TempFolder() { fs::remove_all(path); }
    ~TempFolder() { fs::remove_all(path); }
};

TEST(AppArgs, TheAppsOwnOptionsAreTakenBesideTheEngines) {
    TestApp app;
    AppArgs args;
    std::string error;
    ASSERT_TRUE(app.Parse({"--headless", "--fast", "--level", "3", "--frames", "10"}, args, error))
        << error;
    EXPECT_TRUE(args.headless);
    EXPECT_EQ(args.frames, 10);
    EXPECT_TRUE(app.fast);
    EXPECT_EQ(app.level, "3");
}

TEST(AppArgs, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> argv;
        const char* error;
    };
    const std::vector<Case> cases = {
        {{"--bot"}, "unknown option '--bot'"},
        {{"--level"}, "--level needs a value"},
        {{"--level", "first"}, "--level: takes a level number"},
        {{"--frames", "many"}, "--frames takes a whole number >= 0"},
    };
    for (const Case& c : cases) {
        // A new app for each case, so no option value carries over from the one before.
        TestApp app;
        AppArgs args;
        std::string error;
        EXPECT_FALSE(app.Parse(c.argv, args, error)) << c.argv.front();
        EXPECT_EQ(error, c.error);
    }
}

TEST(AppArgs, AnAppOptionThatShadowsAnEngineOptionIsRefused) {
    TestApp app;
    app.config.options.push_back(
        {.name = "--seed", .take = [](const std::string&, std::string&) { return true; }});
    AppArgs args;
    std::string error;
    // The command line is empty, so the clash is found in the list of options itself, not when
    // somebody uses the option.
    EXPECT_FALSE(app.Parse({}, args, error));
    EXPECT_NE(error.find("--seed"), std::string::npos) << error;
}

TEST(AppArgs, TheUsageNamesTheProgramAndListsEveryOption) {
    TestApp app;
    const std::string usage = engine::UsageText(app.config);
    EXPECT_EQ(usage.rfind("usage: testgame ", 0), 0u) << usage;
    // "--level N" shows that an option's name and valueName are printed together.
    for (const char* part : {"--headless", "--data-dir D", "--size WxH", "--fast", "plays fast",
                             "--level N", "the level to play"})
        EXPECT_NE(usage.find(part), std::string::npos) << part << " in\n" << usage;
}

TEST(AppDataDir, TheAppsFolderIsMadeInTheUsersDataFolder) {
    TempFolder tmp;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", tmp.path.c_str(), 1);
    std::string error;
    EXPECT_EQ(engine::ResolveDataDir("", "testgame-data", error),
              (tmp.path / "testgame-data").string());
    EXPECT_TRUE(fs::is_directory(tmp.path / "testgame-data"));
    // A folder given outright is used as it stands, without the app's own folder name added to it.
    EXPECT_EQ(engine::ResolveDataDir((tmp.path / "given").string(), "testgame-data", error),
              (tmp.path / "given").string());
    EXPECT_EQ(engine::ResolveDataDir("", "", error), "") << "no folder of its own, none given";
    EXPECT_FALSE(error.empty());
    // A variable that was not set before is removed again rather than set to an empty string,
    // which is a different state for later tests.
    if (oldXdg)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST(AppRun, TheLogFileTakesTheAppsName) {
    TempFolder tmp;
    TestApp app;
    AppArgs args;
    args.headless = true;
    args.frames = 2;
    args.dataDir = tmp.path.string();
    int frames = 0;
    engine::AppHooks hooks;
    hooks.start = [](const AppArgs&, std::string&) {
        // Written from the start hook and looked for in the file below, so the log file has to be
        // open before start is called.
        engine::Log::Info("testgame starts");
        return true;
    };
    // The hook itself would go on for 100 frames, so stopping after 2 is the work of args.frames.
    // The limit also ends the test if that count were ignored.
    hooks.afterFrame = [&] { return ++frames < 100; };
    EXPECT_EQ(engine::RunApp(app.config, args, hooks), 0);
    EXPECT_EQ(frames, 2);
    std::ifstream log(tmp.path / "testgame.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("testgame starts"), std::string::npos) << text;
}

}  // namespace

using namespace engine;

TEST(ScriptedInput, PadButtonsAndFocusLinesFeedInput) {
    const auto path = std::filesystem::temp_directory_path() / "zr_scripted_pad.txt";
    {
        std::ofstream out(path);
        out << "# menus by pad\n"
               "3 pad A down\n"
               "4 pad Start up   # never down: no edge\n"
               "5 focus lost\n"
               "6 focus gained\n"
               "7 key P down\n";
    }
    std::vector<ScriptedInput> script;
    std::string error;
    ASSERT_TRUE(LoadScriptedInput(path.string(), script, error)) << error;
    // Six lines give five entries: the comment line makes none, and the comment behind the Start
    // line is cut off.
    ASSERT_EQ(script.size(), 5u);
    Runtime rt;
    Input::NewFrame();
    // Applying an entry by hand takes no notice of its frame number, so the first three all land
    // in the same input frame.
    script[0].apply();
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::A));
    EXPECT_TRUE(Input::gamepadConnected()) << "a pressed button is a gamepad";
    script[1].apply();
    EXPECT_FALSE(Input::GetPadButtonUp(PadButton::Start));
    script[2].apply();
    EXPECT_FALSE(Input::hasFocus());
    EXPECT_TRUE(Input::focusLostThisFrame());
    // The loss of focus is reported for one frame only, while hasFocus stays false until the
    // script gives the focus back.
    Input::NewFrame();
    EXPECT_FALSE(Input::focusLostThisFrame());
    script[3].apply();
    EXPECT_TRUE(Input::hasFocus());
    script[4].apply();
    EXPECT_TRUE(Input::GetKeyDown(Key::P));

    for (const char* bad : {"3 pad Z down\n", "3 pad A sideways\n", "3 focus maybe\n"}) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is loaded.
        std::ofstream(path) << bad;
        script.clear();
        EXPECT_FALSE(LoadScriptedInput(path.string(), script, error)) << bad;
        EXPECT_NE(error.find(":1:"), std::string::npos) << error;
    }
    std::filesystem::remove(path);
}

// Script finger numbers are not pointer ids: a finger gets the lowest free id when it goes down.
// Finger 4 becomes pointer 1 because finger 0 holds 0, and finger 7 gets 0 after finger 0 was
// lifted. A plain "down 5" line names its pointer id directly.
TEST(ScriptedInput, FingerLinesPressTheirOwnPointersBesideTheMouse) {
    const auto path = std::filesystem::temp_directory_path() / "zr_scripted_fingers.txt";
    {
        std::ofstream out(path);
        out << "2 finger 0 down 100 200\n"
               "2 finger 4 down 900 300   # a second finger, the same frame\n"
               "3 down 5 640 360          # a pointer the script names itself\n"
               "4 finger 0 move 150 200\n"
               "5 finger 0 up 150 200\n"
               "6 finger 7 down 10.5 20.25\n";
    }
    std::vector<ScriptedInput> script;
    std::string error;
    ASSERT_TRUE(LoadScriptedInput(path.string(), script, error)) << error;
    ASSERT_EQ(script.size(), 6u);
    Runtime rt;
    Input::NewFrame();
    // All entries go into one input frame, so the six events stand in the list in script order.
    for (auto& s : script) s.apply();
    const auto& ev = Input::pointerEvents();
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_EQ(ev[1].id, 1);
    EXPECT_EQ(ev[1].position, Vec2(900, 300));
    EXPECT_EQ(ev[2].id, 5);
    EXPECT_EQ(ev[3].id, 0);
    EXPECT_EQ(ev[3].phase, PointerPhase::Drag);
    EXPECT_EQ(ev[4].phase, PointerPhase::Up);
    EXPECT_EQ(ev[5].id, 0) << "the lifted finger's id is free again";
    EXPECT_EQ(ev[5].position, Vec2(10.5f, 20.25f));
    // Finger 4 was never lifted, so its pointer still counts as held.
    ASSERT_NE(Input::GetHeldPointer(1), nullptr);
    EXPECT_EQ(Input::GetHeldPointer(1)->device, PointerDevice::Finger);

    // Finger numbers run from 0 to 9, and coordinates must be finite: nan and inf are refused
    // although number parsers commonly accept them.
    for (const char* bad :
         {"3 finger 0 press 1 2\n", "3 finger -1 down 1 2\n", "3 finger 10 down 1 2\n",
          "3 finger x down 1 2\n", "3 finger 0 down 1\n", "3 finger 0 down nan 2\n",
          "3 finger 0 down 1 inf\n"}) {
        std::ofstream(path) << bad;
        script.clear();
        EXPECT_FALSE(LoadScriptedInput(path.string(), script, error)) << bad;
        EXPECT_NE(error.find(":1: finger"), std::string::npos) << error;
    }
    std::filesystem::remove(path);
}
