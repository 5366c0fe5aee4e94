/*
 * Turns analytics events into single JSON lines and appends them to two outbox files.
 * AnalyticsLine builds each line, and the two services differ in when they write it: the report
 * service holds lines until SendBufferedEvents, while the app service writes at once when
 * initialised and otherwise queues them until the start-up task, Flush or the destructor writes
 * the queue. The service pointers are plain globals that Set replaces together, so a service has
 * to stay alive for as long as it is set.
 */
#include "game/analytics/analytics_services.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/routine.h"

namespace game {

namespace {
EventReportService* g_report = nullptr;
AppEventService* g_app = nullptr;

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    // The remainder is padded to three digits: a count of 1700000000007 ms leaves 7, written as
    // .007Z.
    return fmt::format("{}.{:03}Z", buf, ms);
}

// The journal makes the analytics folder with the first line it writes.
std::string OutboxPath(const std::string& dataDir, const char* file) {
    return (std::filesystem::path(dataDir) / "analytics" / file).string();
}
}  // namespace

void AnalyticsServices::Set(EventReportService* report, AppEventService* app) {
    g_report = report;
    g_app = app;
}
EventReportService* AnalyticsServices::report() {
    return g_report;
}
AppEventService* AnalyticsServices::app() {
    return g_app;
}

std::string AnalyticsLine(const std::string& event, const AnalyticsParams& params,
                          const float* value) {
    nlohmann::ordered_json j;
    j["event"] = event;
    nlohmann::ordered_json p = nlohmann::ordered_json::object();
    // A value keeps its own JSON type. A repeated key keeps its first position and takes the last
    // value.
    for (const auto& [k, v] : params) std::visit([&, &key = k](const auto& x) { p[key] = x; }, v);
    j["params"] = std::move(p);
    if (value) j["value"] = *value;
    // Taken when the line is built, so a buffered event shows when it was reported, not when it
    // was sent.
    j["time"] = UtcNow();
    return j.dump();
}

FileEventReportService::FileEventReportService(std::string dataDir)
    : outbox_(OutboxPath(dataDir, "report.jsonl")) {}

FileEventReportService::~FileEventReportService() {
    SendBufferedEvents();
}

void FileEventReportService::ReportEvent(const std::string& name, const AnalyticsParams& params) {
    buffer_.push_back(AnalyticsLine(name, params, nullptr));
}

void FileEventReportService::SendBufferedEvents() {
    if (outbox_.Append(buffer_)) buffer_.clear();
}

FileAppEventService::FileAppEventService(std::string dataDir)
    : outbox_(OutboxPath(dataDir, "app.jsonl")) {}

// The flag goes down first, so a start-up task still waiting for its frame leaves without touching
// this object.
FileAppEventService::~FileAppEventService() {
    *alive_ = false;
    Flush();
}

void FileAppEventService::Flush() {
    if (outbox_.Append(pending_)) pending_.clear();
}

void FileAppEventService::Init(std::function<void()> done) {
    if (initialized_) {
        if (done) done();
        return;
    }
    if (initializing_) return;
    initializing_ = true;
    // Like a real SDK, initialisation completes asynchronously: on a later frame.
    auto alive = alive_;
    // Captures nothing: a coroutine's parameters are copied into its frame, whereas captures would
    // stay in the lambda object, which is gone once Init returns.
    auto task = [](FileAppEventService* self, std::shared_ptr<bool> alive,
                   std::function<void()> done) -> engine::Routine {
        co_await engine::NextFrame{};
        if (!*alive) co_return;
        self->initialized_ = true;
        self->initializing_ = false;
        // Comes before done, so the events that waited are written ahead of those done logs.
        self->outbox_.Append(self->pending_);
        self->pending_.clear();
        if (done) done();
    };
    engine::StartTask(task(this, alive, std::move(done)));
}

void FileAppEventService::ActivateApp() {
    std::string line = AnalyticsLine("app_activated", {}, nullptr);
    if (initialized_)
        outbox_.Append(line);
    else
        pending_.push_back(std::move(line));
}

void FileAppEventService::LogAppEvent(const std::string& name, float valueToSum,
                                      const AnalyticsParams& params) {
    std::string line = AnalyticsLine(name, params, &valueToSum);
    if (initialized_)
        outbox_.Append(line);
    else
        pending_.push_back(std::move(line));
}

}  // namespace game
