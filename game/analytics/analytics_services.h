#pragma once
// The two analytics services the game reports to, as interfaces, and their
// embedded back ends: JSON-lines outboxes in the data folder
// (analytics/report.jsonl and analytics/app.jsonl), one object per line with a
// UTC time stamp, appended through engine::AppendJournal, so on disk (written
// and synced) when a send returns. A failed write is logged by the journal.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/store/append_journal.h"

namespace game {

using AnalyticsValue = std::variant<int, float, bool, std::string>;
// Parameters in the order they were added.
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

// Takes events with parameters into a buffer and sends the buffer on request.
class EventReportService {
  public:
    virtual ~EventReportService() = default;
    virtual void ReportEvent(const std::string& name, const AnalyticsParams& params) = 0;
    virtual void SendBufferedEvents() = 0;
};

// Must be initialised before use; takes events with a value to sum.
class AppEventService {
  public:
    virtual ~AppEventService() = default;
    virtual bool IsInitialized() const = 0;
    // Completion is reported through `done`, on the main thread, at a later frame.
    virtual void Init(std::function<void()> done) = 0;
    virtual void ActivateApp() = 0;
    virtual void LogAppEvent(const std::string& name, float valueToSum,
                             const AnalyticsParams& params) = 0;
};

// The services AnalyticsHelper reports to. Not owned; both may be null (events are then dropped).
class AnalyticsServices {
  public:
    static void Set(EventReportService* report, AppEventService* app);
    static EventReportService* report();
    static AppEventService* app();
};

// One JSON line of an outbox, e.g. {"event":"level_start","params":{...},"time":"2026-..."}.
std::string AnalyticsLine(const std::string& event, const AnalyticsParams& params,
                          const float* value);

// The embedded back ends over files in `dataDir`/analytics/.
class FileEventReportService final : public EventReportService {
  public:
    explicit FileEventReportService(std::string dataDir);
    ~FileEventReportService() override;  // sends what is still buffered
    void ReportEvent(const std::string& name, const AnalyticsParams& params) override;
    // Events that cannot be written stay buffered for the next send.
    void SendBufferedEvents() override;
    const std::string& path() const { return outbox_.path(); }

  private:
    engine::AppendJournal outbox_;
    std::vector<std::string> buffer_;
};

class FileAppEventService final : public AppEventService {
  public:
    explicit FileAppEventService(std::string dataDir);
    ~FileAppEventService() override;
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> done) override;
    void ActivateApp() override;
    // Before initialisation has completed, events wait and are written once it has.
    void LogAppEvent(const std::string& name, float valueToSum,
                     const AnalyticsParams& params) override;
    // Writes the events still waiting for initialisation (the game is closing): they are
    // not lost with the process. Also done when the service is destroyed.
    void Flush();
    const std::string& path() const { return outbox_.path(); }

  private:
    engine::AppendJournal outbox_;
    bool initialized_ = false;
    bool initializing_ = false;
    std::vector<std::string> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace game
