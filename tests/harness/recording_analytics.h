/*
 * Stands in for both analytics services and records what they are given. Report events wait in a
 * buffer until they are sent, while app events are recorded at once, so an app event logged
 * between a report and its send comes first in the list.
 */
#pragma once
// Analytics services that keep every event in memory, for tests.

#include <string>
#include <vector>

#include "game/analytics/analytics_services.h"

namespace testing_support {

struct RecordedEvent {
    std::string service;  // "report" or "app"
    std::string name;
    game::AnalyticsParams params;
    float value = 0;
};

class RecordingAnalytics final : public game::EventReportService, public game::AppEventService {
  public:
    std::vector<RecordedEvent> events;  // sent events (report events once sent), in order
    // Counts calls, including those that find the buffer empty.
    int sends = 0;
    int activations = 0;

    void ReportEvent(const std::string& name, const game::AnalyticsParams& params) override {
        buffer_.push_back({"report", name, params, 0});
    }
    void SendBufferedEvents() override {
        ++sends;
        events.insert(events.end(), buffer_.begin(), buffer_.end());
        buffer_.clear();
    }
    bool IsInitialized() const override { return initialized_; }
    // Runs the callback before returning, with IsInitialized() already true; an empty callback is
    // skipped.
    void Init(std::function<void()> done) override {
        initialized_ = true;
        if (done) done();
    }
    void ActivateApp() override { ++activations; }
    void LogAppEvent(const std::string& name, float value,
                     const game::AnalyticsParams& params) override {
        events.push_back({"app", name, params, value});
    }

    // Searches sent events only: a report still in the buffer is not found.
    std::vector<RecordedEvent> Named(const std::string& name) const {
        std::vector<RecordedEvent> out;
        for (auto& e : events)
            if (e.name == name) out.push_back(e);
        return out;
    }

  private:
    bool initialized_ = false;
    std::vector<RecordedEvent> buffer_;
};

}  // namespace testing_support
