/*
 * Reports level starts and finishes to two optional services: a report service that gets the full
 * parameters and an app event service that gets a name and the level. The public level calls add
 * the stored level count and pass through LevelEventsStart or LevelEventsFinish. A service that is
 * not set is skipped, so the calls work without either.
 */
#include "game/analytics/analytics_helper.h"

#include "engine/core/log.h"
#include "game/save/sdata.h"

namespace game {

namespace {
// Shared by start and finish, so both events carry the same level keys. The name and loop entries
// repeat the level number; difficulty and random are constants.
AnalyticsParams StartParams(int level, int count, const std::string& type) {
    return {{"level_number", level}, {"level_name", level},
            {"level_count", count},  {"level_diff", std::string("easy")},
            {"level_loop", level},   {"level_random", false},
            {"level_type", type}};
}

void SendAppEvent(const char* name, int level) {
    if (AppEventService* app = AnalyticsServices::app())
        app->LogAppEvent(name, static_cast<float>(level), {});
}
}  // namespace

// Activation has to wait for initialization: it happens at once if that is done, otherwise in the
// callback, which looks the service up again because it may have changed by then.
void AnalyticsHelper::Init() {
    AppEventService* app = AnalyticsServices::app();
    if (!app) return;
    if (app->IsInitialized()) {
        app->ActivateApp();
    } else {
        app->Init([] {
            if (AppEventService* a = AnalyticsServices::app()) a->ActivateApp();
        });
    }
}

void AnalyticsHelper::StartLevel(int lvl, const std::string& level_type) {
    LevelEventsStart(lvl, SLS::Data().LevelCountAnalytic.Value(), level_type);
}

// A win is always reported with a progress of 100.
void AnalyticsHelper::CompleteLevel(int time, int level, const std::string& level_type) {
    LevelEventsFinish(level, SLS::Data().LevelCountAnalytic.Value(), "win", time, 100, level_type);
}

void AnalyticsHelper::FailLevel(int time, float progress, int level,
                                const std::string& level_type) {
    // Progress comes in as a fraction and is cut to a whole percentage, not rounded: 0.456 is sent
    // as 45.
    LevelEventsFinish(level, SLS::Data().LevelCountAnalytic.Value(), "lose", time,
                      static_cast<int>(progress * 100.0f), level_type);
}

void AnalyticsHelper::LevelEventsStart(int _level, int _level_count,
                                       const std::string& level_type) {
    engine::Log::Info("Analytics Start{} Count {}", _level, _level_count);
    SendReportEvent("level_start", StartParams(_level, _level_count, level_type));
    // Sends the event out now instead of leaving it in the service's buffer.
    if (EventReportService* r = AnalyticsServices::report()) r->SendBufferedEvents();
    SendAppEvent("LevelStarted", _level);
}

void AnalyticsHelper::LevelEventsFinish(int _level, int _level_count, const std::string& _result,
                                        int _time, int _progress, const std::string& level_type) {
    engine::Log::Info("Analytics Finish {} Count {} {} {} {}", _level, _level_count, _result, _time,
                      _progress);
    AnalyticsParams p = StartParams(_level, _level_count, level_type);
    p.emplace_back("result", _result);
    p.emplace_back("time", _time);
    p.emplace_back("progress", _progress);
    SendReportEvent("level_finish", p);
    if (EventReportService* r = AnalyticsServices::report()) r->SendBufferedEvents();
    SendAppEvent("LevelCompleted", _level);
}

void AnalyticsHelper::SendReportEvent(const std::string& _event_name,
                                      const AnalyticsParams& _parameters) {
    if (EventReportService* r = AnalyticsServices::report())
        r->ReportEvent(_event_name, _parameters);
}

}  // namespace game
