// The analytics outboxes on disk: one JSON object a line, in the order sent,
// and nothing lost when the folder cannot be written for a while.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/analytics/analytics_services.h"

namespace {

namespace fs = std::filesystem;

struct Outbox : ::testing::Test {
    // The process id keeps test programs running side by side apart. Tests within one process
    // share the path, so it is removed both before and after each.
    fs::path dir = fs::temp_directory_path() / ("zr-outbox-" + std::to_string(getpid()));
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // A file that does not exist gives no lines, the same as an empty one. A line that is not
    // whole JSON makes parse throw, which fails the test. The ordered type keeps the keys as they
    // stand in the file, where plain json would sort them.
    std::vector<nlohmann::ordered_json> Lines(const char* file) const {
        std::vector<nlohmann::ordered_json> out;
        std::ifstream in(dir / "analytics" / file);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::ordered_json::parse(line));
        return out;
    }
    static std::vector<std::string> Keys(const nlohmann::ordered_json& j) {
        std::vector<std::string> keys;
        for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
        return keys;
    }
};

TEST_F(Outbox, ReportEventsReachTheFileOnSendOneObjectALine) {
    game::FileEventReportService report(dir.string());
    report.ReportEvent("level_start", {{"level_number", 3}, {"level_diff", std::string("easy")}});
    report.ReportEvent("level_finish", {{"result", std::string("win")}, {"time", 12}});
    EXPECT_TRUE(Lines("report.jsonl").empty()) << "buffered until sent";
    report.SendBufferedEvents();
    const auto lines = Lines("report.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Keys(lines[0]), (std::vector<std::string>{"event", "params", "time"}));
    EXPECT_EQ(lines[0]["event"], "level_start");
    // Compared as text, to pin the order of the parameters and that the number goes unquoted.
    // Sorted keys would put level_diff first.
    EXPECT_EQ(lines[0]["params"].dump(), R"({"level_number":3,"level_diff":"easy"})");
    EXPECT_EQ(lines[1]["params"]["result"], "win");
    // The first send must have emptied the buffer, or the file would now hold four lines.
    report.SendBufferedEvents();
    EXPECT_EQ(Lines("report.jsonl").size(), 2u) << "a send with nothing buffered adds nothing";
}

TEST_F(Outbox, AppEventsWaitForInitialisationAndCarryTheirValue) {
    // Initialisation finishes in the runtime's frames, so the callback has not come until Run has
    // stepped them. The two events logged before that wait, then reach the file in the order they
    // were given.
    engine::Runtime rt;
    game::FileAppEventService app(dir.string());
    app.LogAppEvent("LevelStarted", 1, {});
    bool done = false;
    app.Init([&] { done = true; });
    app.ActivateApp();
    EXPECT_TRUE(Lines("app.jsonl").empty());
    rt.Run(2, 0.02f);
    ASSERT_TRUE(done);
    // Once initialised, the service writes an event without any send call; the file is read
    // straight after.
    app.LogAppEvent("LevelCompleted", 2, {{"level", 1}});
    const auto lines = Lines("app.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Keys(lines[0]), (std::vector<std::string>{"event", "params", "value", "time"}));
    EXPECT_EQ(lines[0]["event"], "LevelStarted");
    EXPECT_EQ(lines[1]["event"], "app_activated");
    // An event logged without a value has no such key at all, rather than a null or a zero.
    EXPECT_EQ(Keys(lines[1]), (std::vector<std::string>{"event", "params", "time"}));
    EXPECT_EQ(lines[2]["value"], 2.0);
}

TEST_F(Outbox, EventsThatCannotBeWrittenStayBufferedForTheNextSend) {
    // SetUp has removed the folder, and the blocking file below needs it to exist.
    fs::create_directories(dir);
    // A plain file of that name stops the folder from being made even when the tests run as root,
    // whom permissions would not stop. The unnamed stream closes at the end of the statement, so
    // the file is in place before the send.
    std::ofstream(dir / "analytics") << "a file where the folder belongs";
    game::FileEventReportService report(dir.string());
    report.ReportEvent("level_start", {{"level_number", 1}});
    {
        engine::LogCapture log;
        // The error is expected, so it is kept off the console while the capture counts it.
        engine::Log::SetStderr(false);
        report.SendBufferedEvents();
        engine::Log::SetStderr(true);
        EXPECT_EQ(log.Count(engine::LogLevel::Error, "report.jsonl"), 1);
    }
    fs::remove(dir / "analytics");
    report.ReportEvent("level_finish", {{"level_number", 1}});
    // With the way clear, one send must write the event that failed before and the new one, oldest
    // first.
    report.SendBufferedEvents();
    const auto lines = Lines("report.jsonl");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "level_start");
    EXPECT_EQ(lines[1]["event"], "level_finish");
}

}  // namespace

TEST_F(Outbox, EventsStillWaitingWhenTheGameClosesAreWrittenNotLost) {
    {
        // Both services are destroyed at the end of this block, and that is what must write the
        // events. There is no runtime here, so the app service cannot finish its initialisation in
        // the meantime.
        game::FileEventReportService report(dir.string());
        game::FileAppEventService app(dir.string());
        report.ReportEvent("level_finish", {{"level_number", 2}});
        // Never sent, and the app service never finished its initialisation.
        app.LogAppEvent("LevelCompleted", 2.0f, {});
    }
    ASSERT_EQ(Lines("report.jsonl").size(), 1u);
    EXPECT_EQ(Lines("report.jsonl")[0]["event"], "level_finish");
    ASSERT_EQ(Lines("app.jsonl").size(), 1u);
    EXPECT_EQ(Lines("app.jsonl")[0]["event"], "LevelCompleted");
}
